#include "platform/posix/read_ahead/work_queue.h"

#include <mutex>

namespace dirgauge {

void WorkQueue::PushFirstNewest(Directory* const* dirs, std::size_t count) {
  std::lock_guard<SpinLock> hold(lock_);
  const std::size_t before = items_.size();
  try {
    for (std::size_t i = count; i > 0; --i) items_.push_back(dirs[i - 1]);
  } catch (...) {
    items_.resize(before);
    throw;
  }
  size_.store(items_.size());
}

Directory* WorkQueue::TakeNewest() {
  if (Empty()) return nullptr;
  std::lock_guard<SpinLock> hold(lock_);
  if (items_.empty()) return nullptr;
  Directory* dir = items_.back();
  items_.pop_back();
  size_.store(items_.size());
  return dir;
}

}  // namespace dirgauge
