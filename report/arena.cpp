/*
 * Hands out memory by moving a pointer through large malloc blocks, which are linked newest first
 * and freed together when the arena goes. No piece can be given back by itself.
 */
#include "report/arena.h"

#include <cstdlib>

namespace dirgauge {

namespace {
constexpr std::size_t kAlignment = 8;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

constexpr std::size_t RoundUp(std::size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }
}  // namespace

struct Arena::Block {
  Block* previous;
};

Arena::~Arena() {
  while (blocks_ != nullptr) {
    Block* previous = blocks_->previous;
    std::free(blocks_);
    blocks_ = previous;
  }
}

void* Arena::Allocate(std::size_t bytes) {
  bytes = RoundUp(bytes);
  if (bytes > left_) {
    const std::size_t header = RoundUp(sizeof(Block));
    // A request too big for a standard block gets one of its own size. Whatever was left in the
    // block before is not used again.
    const std::size_t size = bytes + header > kBlockBytes ? bytes + header : kBlockBytes;
    auto* block = static_cast<Block*>(std::malloc(size));
    if (block == nullptr) return nullptr;
    block->previous = blocks_;
    blocks_ = block;
    free_ = reinterpret_cast<char*>(block) + header;
    left_ = size - header;
  }
  void* result = free_;
  free_ += bytes;
  left_ -= bytes;
  return result;
}

}  // namespace dirgauge
