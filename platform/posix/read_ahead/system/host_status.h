// The one place where the POSIX host reads an errno value as a failure of
// the host that a run cannot go on from.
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

}  // namespace dirgauge
