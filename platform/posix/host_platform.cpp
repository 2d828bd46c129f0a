// The POSIX host's construction and preparation: the mount table and the
// read-ahead a run reads with, made once the run asks for them.
#include "platform/posix/host_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <utility>

#include "platform/posix/read_ahead/system/address_room.h"
#include "platform/posix/read_ahead/system/dir_reader.h"

namespace dirgauge {

HostPlatform::HostPlatform(WriteTranslation translate) : translate_(translate) {}

// The mount table and the read-ahead take memory, which a starved host may
// refuse: that is the driver's stop, not a failure to construct.
HostStatus HostPlatform::Prepare() {
  try {
    PrepareReadAhead();
  } catch (const std::bad_alloc&) {
    read_ahead_.reset();
    return HostStatus::kOutOfMemory;
  }
  return HostStatus::kOk;
}

void HostPlatform::PrepareReadAhead() {
  if (read_ahead_ != nullptr) return;
  // Before the workers start: see ShareOneHeap.
  if (AddressSpaceLimited()) ShareOneHeap();
  mounts_ = MountTable::FromHost();
  read_ahead_ = std::make_unique<ReadAhead>(reader_);
}

HostPlatform::~HostPlatform() { StopReadingAhead(); }

void HostPlatform::StopReadingAhead() {
  while (!open_.Empty()) Release(open_.Innermost());
  read_ahead_.reset();
}

}  // namespace dirgauge
