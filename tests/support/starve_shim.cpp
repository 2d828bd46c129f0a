// Loaded into a program under test with LD_PRELOAD, it makes the host refuse
// or delay what the environment asks it to:
//
//   DG_SHIM_SLOW_EMFILE=NAME   the first open of an entry named NAME waits
//                              300 ms, then fails with EMFILE
//   DG_SHIM_DIRECTORIES_LEFT=K directories open K times, then every further
//                              open of one fails with EMFILE
//   DG_SHIM_NO_THREADS=1       pthread_create fails with EAGAIN
//   DG_SHIM_GATE_AT=NAME       every open of an entry named NAME waits,
//   DG_SHIM_GATE_FD=FD         once the entry is open, for the process at
//                              the other end of the inherited socket FD:
//                              the shim sends the device and inode of what
//                              it opened (two 64-bit numbers) and goes on
//                              when one byte comes back
//   DG_SHIM_CHANGE_AT=NAME     the first open of an entry named NAME changes
//                              the tree once the entry is open, before the
//                              program goes on, as these ask:
//   DG_SHIM_MOVE_FROM=PATH     renames PATH to the path in DG_SHIM_MOVE_TO
//   DG_SHIM_MOVE_AGAIN_FROM=PATH  then PATH to DG_SHIM_MOVE_AGAIN_TO
//   DG_SHIM_MOUNT_PROC=PATH    mounts a proc file system on PATH
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<bool> slow_done{false};
std::atomic<long> directories_left{-1};
std::atomic<bool> directories_known{false};

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// True when this open must fail with EMFILE.
bool Refuse(const char* path, int flags) {
  if (const char* slow = std::getenv("DG_SHIM_SLOW_EMFILE");
      slow != nullptr && std::strcmp(BaseName(path), slow) == 0 && !slow_done.exchange(true)) {
    const timespec pause{0, 300'000'000};
    nanosleep(&pause, nullptr);
    return true;
  }
  if ((flags & O_DIRECTORY) == 0) return false;
  if (!directories_known.exchange(true)) {
    const char* left = std::getenv("DG_SHIM_DIRECTORIES_LEFT");
    directories_left.store(left != nullptr ? std::atol(left) : -1);
  }
  long left = directories_left.load();
  while (left >= 0) {
    if (left == 0) return true;
    if (directories_left.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}

std::atomic<bool> change_done{false};

// A change of the tree at a moment the program itself names, so that a test
// knows where the scan stood when it happened. Needs no descriptor.
void ChangeTheTree(const char* path) {
  const char* at = std::getenv("DG_SHIM_CHANGE_AT");
  if (at == nullptr || std::strcmp(BaseName(path), at) != 0 || change_done.exchange(true)) return;
  const char* from = std::getenv("DG_SHIM_MOVE_FROM");
  const char* to = std::getenv("DG_SHIM_MOVE_TO");
  if (from != nullptr && to != nullptr && rename(from, to) != 0) abort();
  const char* again_from = std::getenv("DG_SHIM_MOVE_AGAIN_FROM");
  const char* again_to = std::getenv("DG_SHIM_MOVE_AGAIN_TO");
  if (again_from != nullptr && again_to != nullptr && rename(again_from, again_to) != 0) abort();
  if (const char* target = std::getenv("DG_SHIM_MOUNT_PROC");
      target != nullptr && mount("proc", target, "proc", 0, nullptr) != 0) {
    abort();
  }
}

pthread_mutex_t gate_lock = PTHREAD_MUTEX_INITIALIZER;

// Holds the program at a step of its own until the process watching for it
// has acted, however long that takes. One thread at a time, so that every
// answer is the one to its own question.
void PassTheGate(const char* path, int fd) {
  const char* at = std::getenv("DG_SHIM_GATE_AT");
  const char* gate = std::getenv("DG_SHIM_GATE_FD");
  if (at == nullptr || gate == nullptr || std::strcmp(BaseName(path), at) != 0) return;
  struct stat info {};
  if (fstat(fd, &info) != 0) abort();
  const std::uint64_t identity[2] = {info.st_dev, info.st_ino};
  const int socket = std::atoi(gate);
  char answer = 0;
  pthread_mutex_lock(&gate_lock);
  const bool passed = write(socket, identity, sizeof identity) == static_cast<ssize_t>(sizeof identity) &&
                      read(socket, &answer, 1) == 1;
  pthread_mutex_unlock(&gate_lock);
  if (!passed) abort();
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Refuse(path, flags)) {
    errno = EMFILE;
    return -1;
  }
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  const int fd = real(dir, path, flags, mode);
  if (fd >= 0) PassTheGate(path, fd);
  if (fd >= 0) ChangeTheTree(path);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return openat(dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return openat(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return openat(AT_FDCWD, path, flags, mode);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  if (std::getenv("DG_SHIM_NO_THREADS") != nullptr) return EAGAIN;
  static auto real = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return real(thread, attr, start, arg);
}

}  // extern "C"
