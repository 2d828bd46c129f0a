// Idle workers: each spins a little, then sleeps on one futex word, and
// whoever makes work wakes them, at the cost of a system call only when one
// sleeps. What a worker that rests writes is on a cache line of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/work_queue.h"

namespace dirgauge {

class RestingWorkers {
 public:
  // Returns once `has_work()` (checked again after every wake) says there
  // is something to do or the run ends, or when a wake came.
  template <class HasWork>
  void Rest(const HasWork& has_work) {
    for (unsigned spin = 0; spin < kIdleSpins; ++spin) {
      if (has_work()) return;
      SpinLock::Relax();
    }
    sleepers_.fetch_add(1);
    const std::uint32_t epoch = epoch_.load();
    if (!has_work()) epoch_.wait(epoch);
    sleepers_.fetch_sub(1);
  }

  // There are `pieces` more pieces of work: one sleeper is woken for one,
  // all of them for more.
  void Wake(std::size_t pieces) {
    if (pieces == 0 || sleepers_.load() == 0) return;
    epoch_.fetch_add(1);
    if (pieces == 1) {
      epoch_.notify_one();
    } else {
      epoch_.notify_all();
    }
  }
  void WakeAll() { Wake(2); }

  // Wakes every worker, sleeping or about to: the run ends. The caller has
  // said so first where `has_work()` sees it.
  void WakeForTheEnd() {
    epoch_.fetch_add(1);
    epoch_.notify_all();
    CallFromBench();
  }

  // A worker the run has no use for now (see WorkerPace) sleeps apart from
  // those resting, so that no wake meant for work goes to it. It returns
  // once `called()` says so, or when it was called.
  template <class Called>
  void WaitOnBench(const Called& called) {
    const std::uint32_t epoch = bench_.load();
    if (!called()) bench_.wait(epoch);
  }

  // Wakes every worker on the bench, to see whether it is called. The
  // caller has changed first what `called()` sees.
  void CallFromBench() {
    bench_.fetch_add(1);
    bench_.notify_all();
  }

 private:
  alignas(kCacheLine) std::atomic<int> sleepers_{0};
  std::atomic<std::uint32_t> epoch_{0};
  alignas(kCacheLine) std::atomic<std::uint32_t> bench_{0};
};

}  // namespace dirgauge
