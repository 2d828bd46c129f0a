// The stack of directories to read, behind a spin lock: every operation
// holds it for a few instructions, so waiting for it costs less than a
// system call would.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace dirgauge {

struct Directory;

class SpinLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) {
      while (flag_.test(std::memory_order_relaxed)) Relax();
    }
  }
  void unlock() { flag_.clear(std::memory_order_release); }

  // A hint to the processor that this thread spins.
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

class WorkQueue {
 public:
  // Adds `count` directories so that the first of them is the newest entry.
  // Throws std::bad_alloc with none of them added.
  void PushFirstNewest(Directory* const* dirs, std::size_t count);
  Directory* TakeNewest();
  bool Empty() const { return size_.load() == 0; }

 private:
  SpinLock lock_;
  std::vector<Directory*> items_;  // oldest first
  std::atomic<std::size_t> size_{0};
};

}  // namespace dirgauge
