// Directories made and freed without the allocator: most are made by
// workers and freed by the scan, and an allocator that met them on both
// threads for every directory would cost the scan more than its own work.
// Each thread keeps a pool of spare directories, with the storage of their
// listings; the scan hands what it frees to the workers in batches.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/posix/read_ahead/work_queue.h"

namespace dirgauge {

struct Directory;

// The batches on their way from the thread that freed them to one that
// makes directories. Bounded: past its limit a batch is deleted.
class SpareBatches {
 public:
  SpareBatches() = default;
  SpareBatches(const SpareBatches&) = delete;
  SpareBatches& operator=(const SpareBatches&) = delete;
  ~SpareBatches();

  void Give(std::vector<Directory*>& batch);  // leaves `batch` empty
  bool Take(std::vector<Directory*>& into);   // into an empty vector

 private:
  SpinLock lock_;
  std::vector<std::vector<Directory*>> batches_;
};

class DirectoryPool {
 public:
  explicit DirectoryPool(SpareBatches& shared) : shared_(shared) {}
  DirectoryPool(const DirectoryPool&) = delete;
  DirectoryPool& operator=(const DirectoryPool&) = delete;
  ~DirectoryPool();

  // A directory as new; null when there is no memory for one.
  Directory* Make();
  // `dir` is no longer referenced by anyone.
  void Free(Directory* dir);

 private:
  SpareBatches& shared_;
  std::vector<Directory*> spare_;
  std::vector<Directory*> outgoing_;
};

}  // namespace dirgauge
