#include "report/size_field.h"

#include <cstring>

namespace dirgauge {

std::size_t FormatSizeField(std::int64_t size, char* out) {
  constexpr std::size_t kWidth = 10;
  char digits[kSizeFieldMax];
  std::size_t count = 0;
  // Unsigned magnitude, so that the most negative value needs no special case.
  std::uint64_t magnitude = size < 0 ? 0 - static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(size);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (size < 0) digits[count++] = '-';
  std::size_t length = 0;
  for (std::size_t pad = count; pad < kWidth; ++pad) out[length++] = ' ';
  while (count > 0) out[length++] = digits[--count];
  out[length++] = ' ';
  return length;
}

}  // namespace dirgauge
