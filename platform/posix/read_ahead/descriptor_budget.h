// The descriptors the read-ahead holds open, counted against the share of
// the process's descriptors its workers may take. Workers take work only
// while the count is below their share (a few busy ones may each open one
// more, which the rest of the process's descriptors leave room for) and
// rest until one is given back; the scan opens what it needs whatever the
// count. The count is written for every directory opened or closed, on any
// thread, so it has a cache line of its own.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/resting_workers.h"

namespace dirgauge {

class DescriptorBudget {
 public:
  // Half of the descriptors the process has free now, at most 1024, for the
  // workers; the rest for the scan and everything else. None when that
  // leaves too few to be worth a worker.
  static std::size_t WorkersShareOfFreeDescriptors();

  // Workers resting for want of descriptors are woken through `resting`.
  DescriptorBudget(std::size_t workers_share, RestingWorkers& resting)
      : workers_share_(workers_share), resting_(resting) {}
  DescriptorBudget(const DescriptorBudget&) = delete;
  DescriptorBudget& operator=(const DescriptorBudget&) = delete;

  std::size_t WorkersShare() const { return workers_share_; }
  bool HasRoomForWorkers() const { return open_.load(std::memory_order_relaxed) < workers_share_; }

  // One descriptor more is open.
  void Acquire() { open_.fetch_add(1); }
  // One descriptor fewer: workers resting for want of one go on once the
  // count is below their share again.
  void Release() {
    if (open_.fetch_sub(1) == workers_share_) resting_.WakeAll();
  }

 private:
  const std::size_t workers_share_;
  RestingWorkers& resting_;
  alignas(kCacheLine) std::atomic<std::size_t> open_{0};
};

}  // namespace dirgauge
