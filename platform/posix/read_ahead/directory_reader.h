// Reading one directory for the scan, on its own thread or on a worker's:
// the directory's identity and entries, which of them lead to a kernel file
// system or back up the path, and the names the edition shows for them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/posix/read_ahead/system/mount_table.h"

namespace dirgauge {

// How an edition's host names the entries of a directory, the one thing
// the two editions read differently: the names its searches show, and which
// entry a typed name means. It keeps no state of its own.
class EntryNaming {
 public:
  // Gives every entry of `listing` the name searches show for it; may add
  // entries the edition lists ("." and "..") or leave out one it has no
  // name for. Runs on the scan's thread and on workers' at the same time.
  virtual void NameEntries(Listing& listing) const = 0;

  // The entry a typed path component means when no entry has exactly that
  // name, or null.
  virtual const ListedEntry* MatchTyped(const Listing& listing, std::string_view typed) const = 0;

 protected:
  ~EntryNaming() = default;
};

class DirectoryReader {
 public:
  // `mounts` and `naming` outlive the reader; `mounts` does not change while
  // any directory is read.
  DirectoryReader(const MountTable& mounts, const EntryNaming& naming);
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // Whether a mount point lies in `directory`: then its reader needs the
  // directories above it, which no mount point may lead back to.
  bool HasMountsIn(const FileIdentity& directory) const { return mounts_.HasMountsIn(directory); }

  // The entries of the open directory `fd` in two steps, so that the stat
  // calls between them can be shared out (StatEntries): List gives
  // `listing` the directory's own identity (kept as it is when the host
  // cannot tell it) and its names, with the index of every entry to stat
  // in `to_stat`; false when the directory cannot be read. Finish names the
  // entries once they are stat'ed. `ancestors` are the directory and those
  // above it where it has mount points in it; `buffer` is the caller's
  // scratch space.
  ReadOutcome List(int fd, Listing& listing, const Identities& ancestors, std::vector<char>& buffer,
                   std::vector<std::uint32_t>& to_stat) const;
  void Finish(int fd, Listing& listing, const Identities& ancestors, const std::vector<std::uint32_t>& to_stat) const;

  // Reads and names the entries of the directory `dir_fd` at once, through
  // a descriptor of its own: `dir_fd` may be open only to pass through.
  // False when it cannot be read, for whatever reason.
  bool ReadNamed(int dir_fd, Listing& listing, std::vector<char>& buffer) const;

  // The scan enters a plain directory whose name does not begin with a
  // point; reading ahead follows the same rule, so that it reads what will
  // be asked for.
  static bool ScanEnters(const Listing& listing, const ListedEntry& entry) {
    return entry.attrib == FA_DIREC && listing.ShownName(entry)[0] != '.';
  }

 private:
  const MountTable& mounts_;
  const EntryNaming& naming_;
  FileIdentity host_root_;
};

}  // namespace dirgauge
