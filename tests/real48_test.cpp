/*
 * Checks a 48-bit floating-point number, with one exponent byte, a sign bit and a 40-bit
 * significand, against two authorities. Hand-worked tables pin the byte layout, the rounding ties
 * and the printed text. A seeded random draw then feeds sizes, capacities and quotients both to
 * Real48 and to an exact rational model, and the results must agree in sign, significand and
 * exponent, or in text. The hand-worked texts are put to the model too, so a mistake in it shows
 * there before the random tests lean on it.
 */
#include "dirgauge16/real48.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/models.h"

namespace dirgauge {
namespace {

constexpr std::int64_t kTwoTo40 = std::int64_t{1} << 40;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Fills the buffer with '#' first, so that a terminator or a digit written just past the returned
// length shows up as a changed byte.
std::string Format(Real48 x) {
  char out[64];
  std::memset(out, '#', sizeof out);
  const std::size_t length = FormatReal48(x, out);
  EXPECT_LT(length, sizeof out);
  EXPECT_EQ(out[length], '#') << "wrote past the returned length";
  return std::string(out, length);
}

// Each operand is rounded to 40 bits before the quotient is, so the result is exactly the fraction
// only when it fits. The callers here pass no zero denominator.
Real48 Ratio(std::int64_t numerator, std::int64_t denominator) {
  return Real48::FromInteger(numerator) / Real48::FromInteger(denominator);
}

// ---- Layout and conversion --------------------------------------------------

TEST(Real48Layout, ExponentFractionAndSignBytes) {
  using Bytes = std::array<std::uint8_t, 6>;
  EXPECT_EQ(Real48{}.Bytes(), (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::FromInteger(0).Bytes(), (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::FromInteger(1).Bytes(), (Bytes{0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Real48::FromInteger(-1).Bytes(), (Bytes{0x81, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Real48::FromInteger(3).Bytes(), (Bytes{0x82, 0, 0, 0, 0, 0x40}));
  // 100 is 1.5625 * 2^6: the exponent byte is 0x81 + 6 = 0x87. The leading 1 is not stored, its
  // place holds the sign, and .5625 in the seven bits below gives 0x48.
  EXPECT_EQ(Real48::FromInteger(100).Bytes(), (Bytes{0x87, 0, 0, 0, 0, 0x48}));
  EXPECT_EQ(Ratio(-1, 8).Bytes(), (Bytes{0x7E, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(Real48::FromInteger(kTwoTo40 - 1).Bytes(), (Bytes{0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
}

// The value stands for significand * 2^exponent, with the significand's top bit, 2^39, set for all
// but zero. So -7 is 7 * 2^37 with exponent -37.
struct Conversion {
  std::int64_t value;
  bool negative;
  std::uint64_t significand;
  int exponent;
};

TEST(Real48Conversion, ExactTo40BitsThenHalfUp) {
  const std::uint64_t top = std::uint64_t{1} << 39;
  const Conversion cases[] = {
      {1, false, top, -39},
      {-7, true, 7 * (top >> 2), -37},
      {std::numeric_limits<std::int32_t>::max(), false, 0x7FFFFFFFull << 9, -9},
      {std::numeric_limits<std::int32_t>::min(), true, top, -8},
      {kTwoTo40 - 1, false, (top << 1) - 1, 0},
      {kTwoTo40, false, top, 1},
      {kTwoTo40 + 1, false, top + 1, 1},      // tie: away from zero
      {-(kTwoTo40 + 1), true, top + 1, 1},    // the same for a negative tie
      {kTwoTo40 + 3, false, top + 2, 1},      // tie that half-even would keep even
      {2 * kTwoTo40 + 1, false, top, 2},      // a quarter unit: down
      {2 * kTwoTo40 + 2, false, top + 1, 2},  // half a unit: up
      {2 * kTwoTo40 - 1, false, top, 2},      // carry to 2^40 renormalises
      {kInt64Max, false, top, 24},
      {kInt64Min, true, top, 24},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.value);
    const Real48 x = Real48::FromInteger(c.value);
    EXPECT_EQ(x.IsNegative(), c.negative);
    EXPECT_EQ(x.Significand(), c.significand);
    EXPECT_EQ(x.Exponent(), c.exponent);
  }
  EXPECT_TRUE(Real48{}.IsZero());
  EXPECT_EQ(Real48{}.Significand(), 0u);
}

TEST(Real48Arithmetic, ProductTieRoundsAwayFromZero) {
  // (2^39 + 3) * 3 = 3 * 2^39 + 9 has 41 bits and ends in a half unit.
  const std::int64_t odd = (std::int64_t{1} << 39) + 3;
  // The expected value is even and so fits exactly after losing its 41st bit. Rounding half to
  // even would give 3 * 2^39 + 8 instead, so this tie tells the two rules apart.
  const Real48 expected = Real48::FromInteger(3 * (std::int64_t{1} << 39) + 10);
  EXPECT_EQ(Real48::FromInteger(odd) * Real48::FromInteger(3), expected);
  EXPECT_EQ(Real48::FromInteger(-odd) * Real48::FromInteger(3), Real48::FromInteger(-3 * (std::int64_t{1} << 39) - 10));
  EXPECT_TRUE((Real48::FromInteger(0) * Real48::FromInteger(-5)).IsZero());
  // Zero carries no sign, even when a negative divisor would give it one.
  EXPECT_FALSE((Real48::FromInteger(0) / Real48::FromInteger(-5)).IsNegative());
}

TEST(Real48Arithmetic, UnderflowGivesZero) {
  // This is -2^-128, with exponent byte 1. Half of it would need exponent byte 0, which belongs to
  // zero, so the product loses its sign as well.
  const Real48 tiny = Real48::FromScaled(true, 1, -128);  // the smallest magnitude
  EXPECT_EQ(tiny.Bytes()[0], 1);
  EXPECT_TRUE((tiny * Ratio(1, 2)).IsZero());
  EXPECT_FALSE((tiny * Ratio(1, 2)).IsNegative());
}

// ---- Cross-check against an exact rational model ----------------------------

// The fuzz harness's model, written from the rule rather than from the code:
// exact rationals, every rounding and every digit worked out in full.
using Model = models::Real48Model;
using models::Divide;
using models::FormatModel;
using models::FromIntegerModel;
using models::Multiply;
using models::PercentModel;

// The exponent is left out for zero, where it says nothing about the value. The sign is still
// compared, so a negative zero fails.
void ExpectSameValue(Real48 actual, const Model& expected) {
  EXPECT_EQ(actual.IsNegative(), expected.negative);
  EXPECT_EQ(actual.Significand(), expected.significand);
  if (expected.significand != 0) {
    EXPECT_EQ(actual.Exponent(), expected.exponent);
  }
}

// ---- Formatting: hand-worked cases, which the model must agree with ----------

struct Written {
  const char* label;
  Real48 value;
  const char* text;
};

TEST(FormatReal48, WritesFivePointTwo) {
  const Written cases[] = {
      {"zero", Real48{}, " 0.00"},
      {"0.125 rounds up", Ratio(1, 8), " 0.13"},
      {"0.375", Ratio(3, 8), " 0.38"},
      {"-0.125", Ratio(-1, 8), "-0.13"},
      {"negative keeps its sign at zero; scaled to 10", Ratio(-1, 1000), "-0.00"},
      {"rounds into the second decimal", Percent48(2, 29846), " 0.01"},
      {"tiny negative", Percent48(-1, kInt64Max), "-0.00"},
      {"two thirds", Percent48(200, 300), "66.67"},
      {"14.875 lies below the tie", Percent48(119, 800), "14.87"},
      {"whole", Percent48(4711, 4711), "100.00"},
      {"negative whole", Percent48(5, -1), "-500.00"},
      {"12.5", Ratio(25, 2), "12.50"},
      {"carry into the units", Ratio(255, 256), " 1.00"},
      {"carry into a new leading 1", Ratio(25599, 256), "100.00"},
      {"only 11 digits from the value", Percent48(std::int64_t{1} << 62, 1), "461168601840000000000.00"},
      {"most negative size", Real48::FromInteger(kInt64Min), "-9223372036900000000.00"},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Format(c.value), c.text);
    // The model formats the very value the code holds, rounding errors included, so a mismatch
    // here lies in the formatting and not in the arithmetic. In the 14.875 case, for instance,
    // that value is already just below the tie.
    EXPECT_EQ(FormatModel({c.value.IsNegative(), c.value.Significand(), c.value.Exponent()}), c.text);
  }
}

// Deterministic: mt19937_64's sequence is fixed by the standard, and the
// draws below use its raw output only.
class Draw {
 public:
  // Takes the high bits of one output. Zero is handled apart because shifting a 64-bit value by 64
  // is undefined; `count` must lie in 0 to 64.
  std::uint64_t Bits(int count) { return count == 0 ? 0 : engine_() >> (64 - count); }
  // `bound` must not be zero.
  std::uint64_t Below(std::uint64_t bound) { return engine_() % bound; }
  // A value of a random bit length up to `maxBits`, so that small and large
  // magnitudes are equally common.
  std::int64_t Spread(int maxBits) {
    // The + 1 lets `maxBits` itself be drawn, and a draw of 0 bits gives the value 0. Callers stay
    // at 63 or below, so the cast to a signed type cannot turn negative.
    const auto bits = static_cast<int>(Below(static_cast<std::uint64_t>(maxBits) + 1));
    return static_cast<std::int64_t>(Bits(bits));
  }

 private:
  // The seed is fixed, so every Draw starts the same sequence. An added or removed draw shifts all
  // the values after it.
  std::mt19937_64 engine_{20240601};
};

// Takes the four kinds in turn by round. None of them can give 0, which would be a division by
// zero in the percentage; -1 is the only negative capacity.
std::int64_t DrawCapacity(Draw& draw, int round) {
  static constexpr std::int64_t kFixed[] = {-1, 1, 3, 7, 800, 1000, 2147450880, 2147483647, std::int64_t{1} << 31};
  switch (round % 4) {
    case 0:
      return kFixed[draw.Below(std::size(kFixed))];
    case 1:
      return 1 + static_cast<std::int64_t>(draw.Below(std::uint64_t{1} << 31));
    case 2:
      return 1 + static_cast<std::int64_t>(draw.Below(1000));
    default:
      return std::max<std::int64_t>(draw.Spread(31), 1);
  }
}

std::int64_t DrawSize(Draw& draw, std::int64_t capacity) {
  // Negation cannot overflow, as the only negative capacity drawn is -1.
  const std::int64_t magnitude = capacity < 0 ? -capacity : capacity;
  switch (draw.Below(8)) {
    case 0:
      return static_cast<std::int64_t>(draw.Below(3));  // 0, 1, 2
    case 1:
      return magnitude;
    case 2:
      return kInt64Max - static_cast<std::int64_t>(draw.Below(3));
    case 3:
      return -static_cast<std::int64_t>(draw.Below(static_cast<std::uint64_t>(magnitude) + 1));
    case 4:
      // From 2^40 - 32 to 2^40 + 31, the border past which integers no longer all fit in 40 bits.
      return kTwoTo40 + static_cast<std::int64_t>(draw.Below(64)) - 32;
    case 5:
      return draw.Spread(63);
    default:
      // Two draws in eight land here, with sizes from 0 to the whole capacity, both included.
      return static_cast<std::int64_t>(draw.Below(static_cast<std::uint64_t>(magnitude) + 1));
  }
}

TEST(Real48Model, PercentAndTextMatchExactRounding) {
  Draw draw;
  for (int round = 0; round < 4000; ++round) {
    const std::int64_t capacity = DrawCapacity(draw, round);
    const std::int64_t size = DrawSize(draw, capacity);
    SCOPED_TRACE(std::to_string(size) + " of " + std::to_string(capacity));
    const Model expected = PercentModel(size, capacity);
    const Real48 actual = Percent48(size, capacity);
    ExpectSameValue(actual, expected);
    // Stops at the first wrong text, while a differing value is only recorded.
    ASSERT_EQ(Format(actual), FormatModel(expected));
  }
}

TEST(Real48Model, ProductsAndQuotientsOfFullSignificands) {
  Draw draw;
  // Never zero, so each operand can also be a divisor. Magnitudes below 2^62 keep the quotients
  // between 2^-62 and 2^62, and their products and quotients between 2^-124 and 2^124, within the
  // exponent's range.
  auto operand = [&draw] { return (draw.Below(2) ? -1 : 1) * std::max<std::int64_t>(draw.Spread(62), 1); };
  for (int round = 0; round < 2000; ++round) {
    const std::int64_t a = operand(), b = operand(), c = operand(), d = operand();
    SCOPED_TRACE(std::to_string(a) + "/" + std::to_string(b) + " and " + std::to_string(c) + "/" + std::to_string(d));
    // Dividing first fills the significand's low bits, which small integers would leave at zero,
    // so that the second operation has real rounding to do.
    const Model x = Divide(FromIntegerModel(a), FromIntegerModel(b));
    const Model y = Divide(FromIntegerModel(c), FromIntegerModel(d));
    ExpectSameValue(Ratio(a, b) * Ratio(c, d), Multiply(x, y));
    ExpectSameValue(Ratio(a, b) / Ratio(c, d), Divide(x, y));
  }
}

}  // namespace
}  // namespace dirgauge
