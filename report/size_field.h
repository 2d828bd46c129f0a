// The size column of a report line: a signed decimal number, right-aligned
// in ten columns, then one blank. A longer number takes the columns it needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dirgauge {

// Room enough for any 64-bit value with sign, padding and blank.
constexpr std::size_t kSizeFieldMax = 24;

// Writes the field into `out` and returns its length (no NUL).
std::size_t FormatSizeField(std::int64_t size, char* out);

}  // namespace dirgauge
