// What the two directory readers share: how an entry of a listing is made
// and given its attributes. Each reader supplies the host calls: the Linux
// one reads with getdents64 and statx, the portable one with readdir and
// fstatat; CMake builds one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/posix/read_ahead/system/mount_table.h"

namespace dirgauge {

bool IsDotOrDotDot(const char* name);

// The identity of the directory `fd` being read, in `listing.identity`,
// which comes in as its parent's listing gave it (device and inode there).
// Where the device keeps one device for the whole mount it stands until the
// directory's own "." entry says otherwise; elsewhere the directory is asked
// before any entry is listed. A reader lists the entries once, then calls
// Confirm: false means the name led elsewhere by the time it was opened
// (another directory, a mount made since), and the entries, listed with the
// wrong device, are to be listed again.
class ListedIdentity {
 public:
  ListedIdentity(int fd, const MountTable& mounts, Listing& listing);

  // Before each entry of the stream: false for "." and "..", which are no
  // entries of the listing.
  bool Meet(const char* name, std::uint64_t ino) {
    if (!IsDotOrDotDot(name)) return true;
    if (name[1] == '\0') {
      dot_ino_ = ino;
      dot_seen_ = true;
    }
    return false;
  }

  bool Confirm();

 private:
  int fd_;
  Listing& listing_;
  bool asked_ = false;
  bool dot_seen_ = false;
  std::uint64_t dot_ino_ = 0;
};

// The attributes of a non-directory entry of the host type `mode`.
std::uint8_t FileAttributes(const char* name, unsigned mode);

// Appends the entry `name`, inode `ino`, of the directory `fd` being read,
// whose `ancestors` (itself and the directories above it) a mount point in
// it must not lead back to. A directory (as the directory stream tells)
// gets its attributes at once; any other entry goes into `to_stat`, for
// StatEntry.
void AddEntry(int fd, const char* name, std::uint64_t ino, bool is_directory, const MountTable& mounts,
              const Identities& ancestors, Listing& listing, std::vector<std::uint32_t>& to_stat);

// Supplied by the reader. The identity of the entry `name` of `fd`, a link
// not followed, where the host allows it without crossing into a mount.
bool IdentifyEntry(int fd, const char* name, FileIdentity* identity);

// Supplied by the reader. Fills the non-directory entry `name` of `fd`, a
// link not followed; leaves it unseen when it vanished first, and marks it
// found_directory when it turned out to be one.
void StatEntry(int fd, const char* name, ListedEntry& entry);

}  // namespace dirgauge
