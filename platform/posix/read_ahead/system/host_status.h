// Where the POSIX host reads errno. Each kind of call that can fail turns
// the host's error into a value right after the call: an open into Opened
// (here), a directory read into ReadOutcome (dir_reader.h), a write into
// WriteOutcome (host_write.h). Nothing else reads errno.
#pragma once

#include <cerrno>

#include "platform/platform.h"

namespace dirgauge {

// kOutOfDescriptors for want of a descriptor, the process's or the
// system's; kOutOfMemory for want of memory; kOk for every other error,
// which concerns the one file or directory asked for.
inline HostStatus StatusOfError(int error) {
  if (error == EMFILE || error == ENFILE) return HostStatus::kOutOfDescriptors;
  if (error == ENOMEM) return HostStatus::kOutOfMemory;
  return HostStatus::kOk;
}

// An open: the descriptor, or -1 and the host's reason.
struct Opened {
  int fd = -1;
  int error = 0;  // errno of the failed open; 0 once open

  bool IsOpen() const { return fd >= 0; }
  // What a failed open means for the run: kOk when only this one file or
  // directory cannot be opened.
  HostStatus Status() const { return fd >= 0 ? HostStatus::kOk : StatusOfError(error); }
  bool OutOfDescriptors() const { return Status() == HostStatus::kOutOfDescriptors; }
  // No entry of that name: another entry may be the one meant.
  bool NoSuchEntry() const { return error == ENOENT; }
  bool NameTooLong() const { return error == ENAMETOOLONG; }
};

// What an open call that returned `fd` achieved; called at once after it.
inline Opened OpenOutcome(int fd) { return fd >= 0 ? Opened{fd, 0} : Opened{-1, errno}; }

}  // namespace dirgauge
