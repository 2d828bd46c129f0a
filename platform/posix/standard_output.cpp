// Standard output of the POSIX host: the kind of a handle, single writes,
// and the report's blocks gathered and sent many at a time.
#include <sys/stat.h>

#include "platform/posix/gathered_output.h"
#include "platform/posix/host_platform.h"
#include "platform/posix/host_write.h"

namespace dirgauge {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

HandleKind HostPlatform::KindOfHandle(int handle) {
  struct stat info {};
  if (fstat(handle, &info) == 0 && S_ISCHR(info.st_mode)) return HandleKind::kCharacterDevice;
  return HandleKind::kFileOrPipe;
}

// A stop's message, and any text written as it comes, follow the blocks
// the report has passed on.
WriteOutcome HostPlatform::Write(int handle, const char* data, std::size_t size) {
  GatheredOutput::OfStandardOutput().SendBeforeEnding();
  return Reported(handle, WriteToDescriptor(handle, data, size));
}

bool HostPlatform::Gather(const char* data, std::size_t size) {
  return GatheredOutput::OfStandardOutput().Add(data, size);
}

std::size_t HostPlatform::GatheredSize() { return GatheredOutput::OfStandardOutput().Held(); }

WriteOutcome HostPlatform::SendGathered() {
  return Reported(kStandardOutput, GatheredOutput::OfStandardOutput().SendSome());
}

}  // namespace dirgauge
