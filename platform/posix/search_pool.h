// The storage of search records, kept for the next search once released:
// the scan opens and closes a search for every directory, and asking the
// allocator each time would cost it more than the search's own work.
// Storage comes in blocks of records, each block twice the last up to a
// bound, so that a deepening path (every search still open) asks seldom
// too. The pool never holds more than twice the records that were open at
// once, plus a block: its size stays linear in the depth of the scan.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace dirgauge {

template <typename Record>
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;
  ~RecordPool() {
    while (blocks_ != nullptr) ::operator delete(std::exchange(blocks_, blocks_->next));
  }

  // A record as new. The allocator's std::bad_alloc comes through when no
  // storage is spare and the allocator has none.
  Record* Make() {
    static_assert(sizeof(Record) >= sizeof(Slot) && alignof(Record) <= alignof(Block));
    static_assert(noexcept(Record()));
    Slot* slot = free_ != nullptr ? free_ : AddBlock();
    free_ = slot->next;
    return ::new (static_cast<void*>(slot)) Record;
  }

  // `record` came from Make and nobody refers to it any more.
  void Free(Record* record) noexcept {
    record->~Record();
    free_ = ::new (static_cast<void*>(record)) Slot{free_};
  }

 private:
  // A spare record's storage links it to the next spare.
  struct Slot {
    Slot* next;
  };
  // The head of a block; its records follow it.
  struct alignas(alignof(std::max_align_t)) Block {
    Block* next;
  };

  static constexpr std::size_t kFirstBlock = 16;
  static constexpr std::size_t kLargestBlock = 1024;

  // Makes the records of a new block spare, and returns the first of them,
  // linked to the others.
  Slot* AddBlock() {
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + block_records_ * sizeof(Record)));
    blocks_ = ::new (static_cast<void*>(block)) Block{blocks_};
    char* records = reinterpret_cast<char*>(block) + sizeof(Block);
    Slot* rest = free_;
    for (std::size_t i = block_records_; i-- > 1;) {
      rest = ::new (static_cast<void*>(records + i * sizeof(Record))) Slot{rest};
    }
    if (block_records_ < kLargestBlock) block_records_ *= 2;
    return ::new (static_cast<void*>(records)) Slot{rest};
  }

  Slot* free_ = nullptr;
  Block* blocks_ = nullptr;
  std::size_t block_records_ = kFirstBlock;
};

}  // namespace dirgauge
