#include "platform/posix/read_ahead/directory_pool.h"

#include <mutex>
#include <new>

#include "platform/posix/read_ahead/directory.h"

namespace dirgauge {

namespace {

constexpr std::size_t kBatch = 256;
constexpr std::size_t kMaxBatches = 8;
constexpr std::size_t kMaxSpare = kBatch;
// Listings larger than this give their storage back rather than keep it.
constexpr std::size_t kMaxKeptEntries = 64;
constexpr std::size_t kMaxKeptNames = 2048;

void Reset(Directory& dir) {
  dir.parent = nullptr;
  dir.host_name.clear();
  dir.entry_index = 0;
  dir.depth = 0;
  dir.identity = {};
  dir.above.clear();
  dir.state.store(Directory::kQueued, std::memory_order_relaxed);
  dir.awaited.store(false, std::memory_order_relaxed);
  dir.promoted.store(false, std::memory_order_relaxed);
  dir.refs.store(1, std::memory_order_relaxed);
  dir.fd.store(-1, std::memory_order_relaxed);
  dir.fd_holds.store(0, std::memory_order_relaxed);
  dir.identity_known = dir.in_budget = false;
  dir.scan_fd = -1;
  dir.readable = dir.kept_for_scan = dir.out_of_reach = false;
  dir.listing.entries.clear();
  dir.listing.names.clear();
  dir.listing.identity = {};
  dir.listing.is_host_root = false;
  dir.children.clear();
  dir.next_child = 0;
}

Directory* NewDirectory() {
  try {
    return new Directory;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool WorthKeeping(const Directory& dir) {
  return dir.listing.entries.capacity() <= kMaxKeptEntries && dir.listing.names.capacity() <= kMaxKeptNames &&
         dir.children.capacity() <= kMaxKeptEntries;
}

}  // namespace

SpareBatches::~SpareBatches() {
  for (auto& batch : batches_) {
    for (Directory* dir : batch) delete dir;
  }
}

void SpareBatches::Give(std::vector<Directory*>& batch) {
  {
    std::lock_guard<SpinLock> hold(lock_);
    if (batches_.size() < kMaxBatches) {
      try {
        batches_.push_back(std::move(batch));
        batch.clear();
        return;
      } catch (...) {
      }
    }
  }
  for (Directory* dir : batch) delete dir;
  batch.clear();
}

bool SpareBatches::Take(std::vector<Directory*>& into) {
  std::lock_guard<SpinLock> hold(lock_);
  if (batches_.empty()) return false;
  into.swap(batches_.back());
  batches_.pop_back();
  return true;
}

DirectoryPool::~DirectoryPool() {
  for (Directory* dir : spare_) delete dir;
  for (Directory* dir : outgoing_) delete dir;
}

// A spare is reset by the thread that makes it anew, which is about to
// write it anyway: the one that frees it (the scan, mostly) would wait on
// lines another thread wrote last.
Directory* DirectoryPool::Make() {
  if (spare_.empty()) shared_.Take(spare_);
  if (spare_.empty()) return NewDirectory();
  Directory* dir = spare_.back();
  spare_.pop_back();
  Reset(*dir);
  return dir;
}

void DirectoryPool::Free(Directory* dir) {
  if (!WorthKeeping(*dir)) {
    delete dir;
    return;
  }
  try {
    if (spare_.size() < kMaxSpare) {
      spare_.push_back(dir);
      return;
    }
    // A batch given away leaves no storage behind: one allocation makes
    // room for the whole of the next.
    if (outgoing_.empty()) outgoing_.reserve(kBatch);
    outgoing_.push_back(dir);
  } catch (...) {
    delete dir;
    return;
  }
  if (outgoing_.size() >= kBatch) shared_.Give(outgoing_);
}

}  // namespace dirgauge
