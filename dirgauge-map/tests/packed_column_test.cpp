// The page's packed columns carry every 64-bit value with its sign: the
// page reads each number as 2 x |value| + (value < 0) in varint bytes.
#include "dirgauge-map/packed_column.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The column's numbers read back as the page reads them, each as its sign
// and its decimal magnitude ("-0" apart from "0").
std::vector<std::string> Unpack(const std::string& bytes) {
  std::vector<std::string> numbers;
  bool negative = false;
  std::uint64_t magnitude = 0;
  int shift = -1;  // of the byte's low bit in the magnitude: the first byte's is the sign
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const std::uint64_t bits = b & 0x7F;
    if (shift < 0) {
      negative = (bits & 1) != 0;
      magnitude = bits >> 1;
    } else {
      if (shift >= 64 || (shift > 57 && bits >> (64 - shift) != 0))
        ADD_FAILURE() << "a magnitude wider than 64 bits";
      else
        magnitude |= bits << shift;
    }
    shift += 7;
    if (b & 0x80) continue;
    numbers.push_back((negative ? "-" : "") + std::to_string(magnitude));
    magnitude = 0;
    shift = -1;
  }
  EXPECT_EQ(shift, -1) << "the last number is not ended";
  return numbers;
}

TEST(PackedColumn, KeepsEverySignedValueWhole) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::int64_t> values = {0, 1, -1, 63, 64, -64, 127, 1000000, kMax, kMin, kMin + 1};
  dgmap::PackedColumn column;
  std::vector<std::string> want;
  for (const std::int64_t value : values) {
    column.AddSigned(value);
    want.push_back(std::to_string(value));
  }
  column.AddSignMagnitude(true, 0);  // -0.00 as the DOS edition prints it
  want.push_back("-0");
  column.AddSignMagnitude(false, std::numeric_limits<std::uint64_t>::max());
  want.push_back(std::to_string(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(Unpack(column.bytes()), want);
}

}  // namespace
