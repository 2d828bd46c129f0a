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
