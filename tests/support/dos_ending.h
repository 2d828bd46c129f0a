// How a run of the DOS edition's code on the memory platform ended: its
// status, and the run-time error message it wrote, watched through a
// platform whose first search may fail as a host's would.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tests/support/forwarding_platform.h"
#include "tests/support/memory_platform.h"

namespace dirgauge::testing {

// Remembers the last write asked of handle 1, whether the memory platform
// let it through or not: after a stop that is the run-time error message.
class Watched final : public ForwardingPlatform {
 public:
  explicit Watched(MemoryPlatform& inner) : ForwardingPlatform(inner) {}
  std::string last_write;
  HostStatus first_search = HostStatus::kOk;
  HostStatus prepared = HostStatus::kOk;

  HostStatus Prepare() override { return prepared; }

  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override {
    if (first_search != HostStatus::kOk) return 1;
    return ForwardingPlatform::FindFirst(pattern, rec, attrib);
  }
  HostStatus SearchStatus() override { return first_search; }

  WriteOutcome Write(int handle, const char* data, std::size_t size) override {
    if (handle == 1) last_write.assign(data, size);
    return ForwardingPlatform::Write(handle, data, size);
  }
};

struct Ending {
  int status = -1;
  std::string message;  // the run-time error line; empty after a complete run
};

inline Ending Finish(const std::function<int()>& run, Watched& host) {
  try {
    return {run(), ""};
  } catch (const MemoryPlatform::ExitCalled& exit) {
    return {exit.status, host.last_write};
  }
}

}  // namespace dirgauge::testing
