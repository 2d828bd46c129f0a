/*
 * Checks 128-bit unsigned arithmetic on 20,000 random operand pairs per test. The first test needs
 * no other type: quotient and remainder must rebuild the dividend. The second compares each result
 * with a native integer and is compiled only where one exists. Fixed seeds repeat the same
 * operands, so a reported round can be replayed.
 */
#include "report/wide_uint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace dirgauge {
namespace {

// Operands that reach every carry and borrow between the halves: random
// bits, all ones, single bits and values that fit one half.
PortableUint128 Operand(std::mt19937_64& random) {
  switch (random() % 5) {
    case 0:
      return {random(), random()};
    case 1:
      return {0, random() >> (random() % 64)};
    case 2:
      return PortableUint128{1} << static_cast<int>(random() % 128);
    case 3:
      return PortableUint128{~std::uint64_t{0}, ~std::uint64_t{0}} >> static_cast<int>(random() % 128);
    default:
      return {random() >> (random() % 64), random()};
  }
}

TEST(PortableUint128Test, DivisionRebuildsTheDividend) {
  std::mt19937_64 random(15);
  for (int round = 0; round < 20000; ++round) {
    const PortableUint128 a = Operand(random);
    PortableUint128 b = Operand(random);
    // Division by zero has no result to check, so such a divisor becomes 1.
    if (b == 0U) b = 1U;
    const PortableUint128 q = a / b;
    const PortableUint128 r = a % b;
    // Rebuilding alone would not pin the quotient: 17 / 5 given as 2 remainder 7 also adds up to
    // 17, and this bound rejects it.
    ASSERT_LT(r, b);
    ASSERT_EQ(q * b + r, a) << round;
  }
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Native;

Native AsNative(PortableUint128 value) { return Native{value.High()} << 64 | value.Low(); }

// Where the compiler has a 128-bit type, every operation agrees with it.
TEST(PortableUint128Test, AgreesWithTheCompilersType) {
  std::mt19937_64 random(128);
  for (int round = 0; round < 20000; ++round) {
    const PortableUint128 a = Operand(random);
    PortableUint128 b = Operand(random);
    if (b == 0U) b = 1U;
    // The count stays within 0 to 127, since shifting the native type by its full width is
    // undefined.
    const int shift = static_cast<int>(random() % 128);
    SCOPED_TRACE(round);
    ASSERT_EQ(AsNative(a + b), AsNative(a) + AsNative(b));
    ASSERT_EQ(AsNative(a - b), AsNative(a) - AsNative(b));
    ASSERT_EQ(AsNative(a * b), AsNative(a) * AsNative(b));
    ASSERT_EQ(AsNative(a / b), AsNative(a) / AsNative(b));
    ASSERT_EQ(AsNative(a % b), AsNative(a) % AsNative(b));
    ASSERT_EQ(AsNative(a << shift), AsNative(a) << shift);
    ASSERT_EQ(AsNative(a >> shift), AsNative(a) >> shift);
    ASSERT_EQ(a < b, AsNative(a) < AsNative(b));
  }
}
#endif

}  // namespace
}  // namespace dirgauge
