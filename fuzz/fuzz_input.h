// The fuzzer's bytes as the values a harness needs. Past the end of the
// input every byte reads as zero, so that any input means something.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dirgauge::models {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // `bytes` bytes, least significant first.
  std::uint64_t Take(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint64_t byte = at_ < size_ ? data_[at_] : 0;
      ++at_;
      value |= byte << (8 * i);
    }
    return value;
  }

  // A signed 64-bit integer of a bit length the input also picks, so that
  // small and huge magnitudes are equally within reach of a mutation.
  std::int64_t Integer() {
    const auto raw = static_cast<std::int64_t>(Take(8));
    const auto shift = static_cast<int>(Take(1) % 64);
    return raw >> shift;
  }

  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace dirgauge::models
