// Facts about the process from the Linux kernel: the CPU affinity mask, the
// descriptor directory in /proc, and the stack glibc gave the thread; and
// the size of the pipe the report may go into.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include "platform/posix/read_ahead/system/host_facts.h"

namespace dirgauge {

unsigned UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&cpus));
}

std::size_t OpenDescriptors() {
  std::size_t entries = 0;
  // The thread's own table, which may be no longer the main thread's.
  DIR* fds = opendir("/proc/thread-self/fd");
  if (fds == nullptr) fds = opendir("/proc/self/fd");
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

void OwnDescriptorTable() { (void)unshare(CLONE_FILES); }

namespace {

// A pipe as the kernel makes it holds one gathered write; after that writer
// and reader wake each other for every piece, and on a report of gigabytes
// those turns cost more than the bytes. Four writes' room takes most of that
// away for a quarter of a megabyte of the kernel's memory.
constexpr int kUsualPipeBytes = 65536;
constexpr int kWidenedPipeBytes = 4 * kUsualPipeBytes;

}  // namespace

// A pipe of another size was sized on purpose (by its reader, or by a
// kernel short of pipe memory for this user) and keeps it. A refusal (past
// the user's share of pipe memory) leaves the usual size, which serves.
void WidenUsualPipe(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  if (fcntl(fd, F_GETPIPE_SZ) != kUsualPipeBytes) return;
  (void)fcntl(fd, F_SETPIPE_SZ, kWidenedPipeBytes);
}

}  // namespace dirgauge
