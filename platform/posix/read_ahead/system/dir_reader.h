// Reading one directory of the host: the names from the kernel's directory
// stream in its own order, and for every entry that is not a directory one
// stat call relative to the directory, never following a link.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/posix/read_ahead/system/host_status.h"
#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/posix/read_ahead/system/mount_table.h"

namespace dirgauge {

// A directory's entries read, or why not: `read` is false when the
// directory cannot be read; `status` is kOk but when the host failed the run
// itself (no descriptor for a reader that needs one of its own, no memory),
// and `read` is then false too.
struct ReadOutcome {
  bool read = false;
  HostStatus status = HostStatus::kOk;
};

// Replaces the entries of `listing` with those of the open directory `fd`,
// whose identity `listing.identity` holds as its parent's listing gave it
// (settled from the directory itself first: see SettleIdentity), and whose
// `ancestors` (itself and the directories above it, where it has mount points
// in it) no mount point may lead back to. Shown
// names are left equal to host names. Entries that vanish while they are
// read are left out.
// `buffer` is scratch space the caller keeps between calls.
ReadOutcome ReadListing(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                        std::vector<char>& buffer);

// The same in three steps, so that the statx calls of a large directory can
// be shared out: ListEntries reads the names and classifies directories,
// putting the index of every other entry into `to_stat`; StatEntries fills
// the entries of a range of `to_stat` (disjoint ranges may run on several
// threads at once); FinishEntries classifies what statx showed to be a
// directory and drops what vanished.
ReadOutcome ListEntries(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                        std::vector<char>& buffer, std::vector<std::uint32_t>& to_stat);
void StatEntries(int fd, Listing& listing, const std::uint32_t* begin, const std::uint32_t* end);
void FinishEntries(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                   const std::vector<std::uint32_t>& to_stat);

// The identity of the open file `fd`; false when the host cannot tell.
bool Identify(int fd, FileIdentity* identity);

// Opens the entry `name` of the directory `parent_fd` as a directory,
// without following a link and without blocking on a device or FIFO that
// took its place.
Opened OpenSubdirectory(int parent_fd, const char* name);

// Opens the directory `name` of `dir_fd` (AT_FDCWD for the working
// directory), following a link, only to pass through it or to name entries
// relative to it: the right to search it is enough, where the host allows.
Opened OpenPassage(int dir_fd, const char* name);

// Opens the directory `name` of `dir_fd` (following a link; "." for
// `dir_fd` itself) for reading its entries, without blocking on a device or
// FIFO of that name.
Opened OpenForListing(int dir_fd, const char* name);

// A new descriptor of the open directory `dir_fd` (AT_FDCWD: the working
// directory) for reading it.
Opened OpenAgain(int dir_fd);

}  // namespace dirgauge
