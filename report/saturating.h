// Totals that cannot overflow. A file system may hold files of 2^63-1
// bytes, so two of them already pass what a 64-bit total holds; a total
// that reaches the largest value stays there instead of wrapping round.
#pragma once

#include <cstdint>
#include <limits>

namespace dirgauge {

inline std::int64_t SaturatingAdd(std::int64_t total, std::int64_t bytes) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(total, bytes, &sum)) return sum;
  return bytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace dirgauge
