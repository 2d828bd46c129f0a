// Facts about the process with POSIX calls alone: the CPUs online (or those
// of the affinity mask, where the host has one), and the descriptors found
// open by asking for each one's flags. The stack's low end is left to the
// caller, which knows the stack it asked for.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/read_ahead/system/host_facts.h"

namespace dirgauge {

unsigned UsableCpus() {
#ifdef CPU_COUNT
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return static_cast<unsigned>(CPU_COUNT(&cpus));
#endif
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

std::size_t OpenDescriptors() {
  // Probing every number up to a limit of a million would cost more than the
  // count is worth; descriptors above the first 65,536 are not counted.
  constexpr rlim_t kProbed = 65536;
  struct rlimit limit {};
  const rlim_t top = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, kProbed) : kProbed;
  std::size_t open = 0;
  for (rlim_t fd = 0; fd < top; ++fd) open += fcntl(static_cast<int>(fd), F_GETFD) != -1 ? 1 : 0;
  return open;
}

char* StackLowEnd() { return nullptr; }

void OwnDescriptorTable() {}

// POSIX has no way to size a pipe: the host's size serves.
void WidenUsualPipe(int /*fd*/) {}

}  // namespace dirgauge
