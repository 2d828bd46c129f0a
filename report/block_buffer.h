// Report text gathered into a block of N bytes before it goes to the host:
// both editions write their report in whole blocks.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace dirgauge {

template <std::size_t N>
class BlockBuffer {
 public:
  // Copies as much of `text` as fits and removes that much from it.
  void Fill(std::string_view& text) {
    const std::size_t piece = text.size() < N - used_ ? text.size() : N - used_;
    std::memcpy(data_ + used_, text.data(), piece);
    used_ += piece;
    text.remove_prefix(piece);
  }

  // Appends as many copies of `c` as fit, up to `count`, and takes that
  // many off `count`.
  void Repeat(char c, std::size_t& count) {
    const std::size_t piece = count < N - used_ ? count : N - used_;
    std::memset(data_ + used_, c, piece);
    used_ += piece;
    count -= piece;
  }

  bool Full() const { return used_ == N; }
  bool Empty() const { return used_ == 0; }
  const char* Data() const { return data_; }
  std::size_t Size() const { return used_; }
  void Clear() { used_ = 0; }

 private:
  std::size_t used_ = 0;
  char data_[N] = {};
};

}  // namespace dirgauge
