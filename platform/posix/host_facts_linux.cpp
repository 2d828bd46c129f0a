// Facts about the process from the Linux kernel: the CPU affinity mask, the
// descriptor directory in /proc, and the stack glibc gave the thread.
#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include "platform/posix/host_facts.h"

namespace dirgauge {

unsigned UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&cpus));
}

std::size_t OpenDescriptors() {
  std::size_t entries = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  while (readdir(fds) != nullptr) ++entries;
  closedir(fds);
  return entries > 3 ? entries - 3 : 0;  // ".", ".." and the one reading them
}

char* StackLowEnd() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* address = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &address, &size) == 0;
  pthread_attr_destroy(&attr);
  return known ? static_cast<char*>(address) : nullptr;
}

}  // namespace dirgauge
