// Loaded into a program under test with LD_PRELOAD, it holds the scan back
// while the workers read what the scan has just handed them, and then makes
// descriptors run out for one directory:
//
//   DG_SHIM_WORKERS_READ=A:B  once the scan has read its base and woken the
//                             workers, it waits until the directories named
//                             A and B (entries of the base) have been opened
//                             by other threads and those threads have gone
//                             back to sleep
//   DG_SHIM_EMFILE_BELOW=NAME every open of an entry named NAME through a
//                             directory's descriptor fails with EMFILE; an
//                             open relative to the working directory succeeds
//
// The scan is known as the thread that first looks at ".." (it does so for
// its base, after starting the workers). Before it reads the base, it waits
// until a worker sleeps, so that handing over the subdirectories wakes one.
// The waits are on events the other threads report; their time limit only
// guards against a hang.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

std::mutex lock;
std::condition_variable changed;
int sleeping = 0;            // threads inside a futex wait
int read_and_asleep = 0;     // listed directories whose opener went back to sleep since
std::atomic<pid_t> scan{0};  // the scan's thread, once known
std::atomic<bool> scan_woke_workers{false};
thread_local int listed_opened = 0;  // listed directories this thread opened since it last slept

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool Listed(const char* path) {
  const char* names = std::getenv("DG_SHIM_WORKERS_READ");
  if (names == nullptr) return false;
  const std::string list = std::string(":") + names + ":";
  return list.find(std::string(":") + BaseName(path) + ":") != std::string::npos;
}

std::size_t ListedCount() {
  const char* names = std::getenv("DG_SHIM_WORKERS_READ");
  if (names == nullptr) return 0;
  std::size_t count = 1;
  for (const char* at = names; *at != '\0'; ++at) count += *at == ':';
  return count;
}

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

template <typename Done>
void AwaitEvent(const Done& done) {
  std::unique_lock<std::mutex> hold(lock);
  changed.wait_for(hold, kPatience, done);
}

// The scan, about to read its base: a worker is asleep first.
void BeforeBaseRead(const char* path) {
  if (std::strcmp(path, "..") != 0) return;
  pid_t none = 0;
  if (!scan.compare_exchange_strong(none, ThisThread())) return;
  AwaitEvent([] { return sleeping > 0; });
}

void EnterSleep() {
  const std::lock_guard<std::mutex> hold(lock);
  ++sleeping;
  read_and_asleep += listed_opened;
  listed_opened = 0;
  changed.notify_all();
}

void LeaveSleep() {
  const std::lock_guard<std::mutex> hold(lock);
  --sleeping;
}

}  // namespace

extern "C" {

long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  static auto real = Next<long (*)(long, ...)>("syscall");
  if (number != SYS_futex) return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  const int op = static_cast<int>(a[1]) & FUTEX_CMD_MASK;
  if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET) {
    EnterSleep();
    const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    const int error = errno;
    LeaveSleep();
    errno = error;
    return result;
  }
  const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  if ((op == FUTEX_WAKE || op == FUTEX_WAKE_BITSET) && scan.load() != 0 && ThisThread() == scan.load() &&
      !scan_woke_workers.exchange(true)) {
    const int error = errno;
    const std::size_t listed = ListedCount();
    AwaitEvent([listed] { return static_cast<std::size_t>(read_and_asleep) >= listed; });
    errno = error;
  }
  return result;
}

int fstatat(int dir, const char* path, struct stat* info, int flags) {
  BeforeBaseRead(path);
  static auto real = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return real(dir, path, info, flags);
}

int fstatat64(int dir, const char* path, struct stat64* info, int flags) {
  BeforeBaseRead(path);
  static auto real = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  return real(dir, path, info, flags);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  const char* refused = std::getenv("DG_SHIM_EMFILE_BELOW");
  if (refused != nullptr && dir != AT_FDCWD && std::strcmp(BaseName(path), refused) == 0) {
    errno = EMFILE;
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  const int fd = real(dir, path, flags, mode);
  if (fd >= 0 && ThisThread() != scan.load() && Listed(path)) ++listed_opened;
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  return openat(dir, path, flags, mode);
}

}  // extern "C"
