// The stack of directories to read, behind a spin lock: every operation
// holds it for a few instructions, so waiting for it mostly costs less than
// a system call would; a thread that waits longer sleeps.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace dirgauge {

struct Directory;

class SpinLock {
 public:
  // Spins as long as a holder takes, then sleeps: a holder the host has
  // preempted would otherwise have every other thread burn its time slice.
  void lock() {
    for (unsigned spin = 0; spin < kSpins; ++spin) {
      int expected = kFree;
      if (state_.load(std::memory_order_relaxed) == kFree &&
          state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire)) {
        return;
      }
      Relax();
    }
    while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree) state_.wait(kWaitedFor);
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) state_.notify_one();
  }

  // A hint to the processor that this thread spins.
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

 private:
  enum : int { kFree, kHeld, kWaitedFor };
  static constexpr unsigned kSpins = 64;
  std::atomic<int> state_{kFree};
};

class WorkQueue {
 public:
  // Adds `count` directories so that the first of them is the newest entry.
  // False, with none of them added, when there is no memory for them.
  bool PushFirstNewest(Directory* const* dirs, std::size_t count);
  Directory* TakeNewest();
  bool Empty() const { return size_.load() == 0; }

 private:
  SpinLock lock_;
  std::vector<Directory*> items_;  // oldest first
  std::atomic<std::size_t> size_{0};
};

}  // namespace dirgauge
