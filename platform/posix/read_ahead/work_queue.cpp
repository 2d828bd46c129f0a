/*
 * Adds and takes entries at the back of a vector under a spin lock, mirroring its size in an
 * atomic for lock-free emptiness checks.
 */
#include "platform/posix/read_ahead/work_queue.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace dirgauge {

bool WorkQueue::PushFirstNewest(Directory* const* dirs, std::size_t count) {
  std::lock_guard<SpinLock> hold(lock_);
  // Grows as push_back would, but before anything is added.
  if (items_.capacity() - items_.size() < count) {
    try {
      items_.reserve(std::max(items_.size() + count, 2 * items_.capacity()));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // Given A, B, C, this appends C, B, A, so TakeNewest returns A first.
  for (std::size_t i = count; i > 0; --i) items_.push_back(dirs[i - 1]);  // reserved: takes no memory
  size_.store(items_.size());
  return true;
}

Directory* WorkQueue::TakeNewest() {
  if (Empty()) return nullptr;
  std::lock_guard<SpinLock> hold(lock_);
  // Another thread may have taken the last entry since the unlocked check.
  if (items_.empty()) return nullptr;
  Directory* dir = items_.back();
  items_.pop_back();
  size_.store(items_.size());
  return dir;
}

}  // namespace dirgauge
