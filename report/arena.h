// Storage for the tree. Nodes, links and paths live until the program ends,
// so they are carved one after another out of large blocks: an allocation
// costs exactly its bytes (rounded to 8), with no per-object bookkeeping.
#pragma once

#include <cstddef>

namespace dirgauge {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // Returns `bytes` of storage aligned to 8, or null when the host has no
  // memory left. The storage lives as long as the arena.
  void* Allocate(std::size_t bytes);

 private:
  struct Block;
  Block* blocks_ = nullptr;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace dirgauge
