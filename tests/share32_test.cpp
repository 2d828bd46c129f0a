#include "dirgauge/share32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "tests/support/models.h"

namespace dirgauge {
namespace {

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

std::uint32_t BitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// Percent32 results whose bits are known independently of the host, so they
// hold even where long double cannot serve as a reference.
TEST(Percent32Test, PinnedResults) {
  struct Case {
    const char* why;
    std::int64_t part;
    std::int64_t whole;
    float expected;
  };
  const Case cases[] = {
      {"whole of itself", 1, 1, 100.0F},
      {"largest magnitudes cancel", kMin64, kMin64, 100.0F},
      {"a third", 1, 3, 0x1.0aaaaap+5F},
      {"negative whole", 5, -10, -50.0F},
      {"negative part", -1, 3, -0x1.0aaaaap+5F},
      {"zero over a positive whole", 0, 5, 0.0F},
      {"zero over a negative whole keeps the IEEE sign", 0, -5, -0.0F},
      {"largest share", kMin64, -1, 0x1.9p+69F},
      {"smallest nonzero share", 1, kMin64, -0x1.9p-57F},
      {"near largest whole", 1, kMax64, 0x1.9p-57F},
      // The 64-bit product lands on a float midpoint that the exact value
      // lies just above; rounding it straight to a float would give ...96.
      {"double rounding, product to 64 bits then to 24", 84022869236876921, 4544138630775463747, 0x1.d95a94p+0F},
      {"double rounding with a whole near 2^50", 203195999776768, 985615056860923, 0x1.49dbccp+4F},
      // Here the rounded quotient, not the exact one, decides: the exact
      // value, its single 64-bit rounding and double arithmetic all give
      // 0x1.cda45p+4.
      {"quotient rounding decides the last bit", 886101532699206452, 3071130614898238641, 0x1.cda452p+4F},
      {"quotient rounding undoes a wrong carry", 162949005489620, 527355680176287, 0x1.ee635ep+4F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(BitsOf(Percent32(c.part, c.whole)), BitsOf(c.expected)) << Percent32(c.part, c.whole);
  }
}

// What the x87 unit computes, where long double is that unit's format.
float ExtendedPrecisionReference(std::int64_t part, std::int64_t whole) {
  const long double quotient = static_cast<long double>(part) / static_cast<long double>(whole);
  const long double product = quotient * 100.0F;
  return static_cast<float>(product);
}

std::int64_t InverseModulo(std::int64_t value, std::int64_t modulus) {
  std::int64_t t = 0;
  std::int64_t next_t = 1;
  std::int64_t r = modulus;
  std::int64_t next_r = value % modulus;
  while (next_r != 0) {
    const std::int64_t q = r / next_r;
    t = std::exchange(next_t, t - q * next_t);
    r = std::exchange(next_r, r - q * next_r);
  }
  return t < 0 ? t + modulus : t;
}

struct Pair {
  std::int64_t part;
  std::int64_t whole;
};

// A pair whose exact share lies within about 2^-85 of a float midpoint,
// N * 2^k for an odd 25-bit N: part * D - whole * N = +-1 with
// D = 100 * 2^-k. Random pairs almost never come this close, and only here do
// the 64-bit and 24-bit roundings disagree.
Pair NearFloatMidpoint(std::mt19937_64& random) {
  for (;;) {
    const auto odd = static_cast<std::int64_t>((random() % (1U << 24)) | (1U << 24) | 1U);
    const int k = -18 - static_cast<int>(random() % 7);
    if (odd % 5 == 0 || std::ldexp(static_cast<double>(odd), k) > 100.0) continue;
    const std::int64_t denominator = std::int64_t{25} << (2 - k);
    const std::int64_t offset = (random() & 1U) != 0 ? 1 : -1;
    const std::int64_t base = (-offset * InverseModulo(odd, denominator) % denominator + denominator) % denominator;
    const std::int64_t steps = kMax64 >> (random() % 30);
    const auto whole =
        base + denominator * static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(steps / denominator));
    if (whole == 0) continue;
    // (whole * odd + offset) / denominator, which divides exactly, without
    // a product past 64 bits: whole = q * denominator + r.
    const std::int64_t part = whole / denominator * odd + (whole % denominator * odd + offset) / denominator;
    return {part, (random() & 1U) != 0 ? whole : -whole};
  }
}

std::int64_t NearPowerOfTwo(std::mt19937_64& random, int exponent) {
  return (std::int64_t{1} << exponent) + static_cast<std::int64_t>(random() % 17) - 8;
}

Pair RandomPair(std::mt19937_64& random, int round) {
  const auto part = static_cast<std::int64_t>((random() >> 1) >> (random() % 63));
  const auto random_whole = static_cast<std::int64_t>(random());
  switch (round % 6) {
    case 0:
      return {part, 1};
    case 1:
      return {part, -1};
    case 2:
      return {part, NearPowerOfTwo(random, 31)};
    case 3:
      return {part, NearPowerOfTwo(random, 62)};
    case 4:
      return {part, part == 0 ? 1 : part};
    default:
      return {part, random_whole == 0 ? 1 : random_whole};
  }
}

Pair TestPair(std::mt19937_64& random, int round) {
  return round < 6000 ? RandomPair(random, round) : NearFloatMidpoint(random);
}

// The exact model holds on every CPU; the reports the suite compares with
// are built from it.
TEST(Percent32Test, MatchesTheExactModel) {
  std::mt19937_64 random(20240229);
  for (int round = 0; round < 8000; ++round) {
    const Pair pair = TestPair(random, round);
    const float got = Percent32(pair.part, pair.whole);
    const float expected = models::ExtendedPercent(pair.part, pair.whole);
    ASSERT_EQ(BitsOf(got), BitsOf(expected)) << pair.part << " / " << pair.whole << ": " << got << " vs " << expected;
  }
}

// Where the hardware has the x87 unit, the program and the model both agree
// with what it computes.
TEST(Percent32Test, MatchesExtendedPrecisionHardware) {
  if constexpr (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double is not the x87 format here";
  std::mt19937_64 random(20240229);
  for (int round = 0; round < 8000; ++round) {
    const Pair pair = TestPair(random, round);
    const float got = Percent32(pair.part, pair.whole);
    const float expected = ExtendedPrecisionReference(pair.part, pair.whole);
    ASSERT_EQ(BitsOf(got), BitsOf(expected)) << pair.part << " / " << pair.whole << ": " << got << " vs " << expected;
    ASSERT_EQ(BitsOf(models::ExtendedPercent(pair.part, pair.whole)), BitsOf(expected))
        << pair.part << " / " << pair.whole;
  }
}

std::string Formatted(float share) {
  char field[kShareFieldRoom32];
  return {field, FormatShare32(share, field)};
}

TEST(FormatShare32Test, Examples) {
  struct Case {
    float share;
    const char* expected;
  };
  const Case cases[] = {
      {0.125F, " 0.12"},  // exact half, to even
      {0.375F, " 0.38"},  // exact half, to even
      {0.625F, " 0.62"},
      {12.345F, "12.35"},   // stored a little above the half
      {2.675F, " 2.67"},    // stored a little below the half
      {99.995F, "100.00"},  // the carry widens the field
      {100.0F, "100.00"},
      {1.0F, " 1.00"},
      {0.0F, " 0.00"},
      {-0.0F, " 0.00"},
      {-0.001F, " 0.00"},
      {-0.005F, " 0.00"},  // stored below the half
      {-0.006F, "-0.01"},
      {-0.5F, "-0.50"},
      {-12.5F, "-12.50"},
      {0x1p-149F, " 0.00"},
      {1e20F, "100000002004087734272.00"},
      {0x1.9p+69F, "922337203685477580800.00"},
      {-0x1.fffffep+119F, "-1329227916556753358639469466736394240.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char field[kShareFieldRoom32];
    std::fill(std::begin(field), std::end(field), '#');
    const std::size_t length = FormatShare32(c.share, field);
    EXPECT_EQ(std::string(field, length), c.expected);
    EXPECT_EQ(field[length], '#') << "wrote past its length";
  }
}

std::string PrintfWithOurSign(float share) {
  char text[kShareFieldRoom32];
  const int length = std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(share));
  const std::string printed(text, static_cast<std::size_t>(length));
  return printed == "-0.00" ? " 0.00" : printed;
}

float RandomShare(std::mt19937_64& random, int round) {
  const bool negative = (random() & 1U) != 0;
  float share = 0;
  if (round % 3 == 0) {
    // Bit patterns from about 1e-18 to 1e21.
    const auto exponent = static_cast<std::uint32_t>(127 - 60 + random() % 131);
    share = std::bit_cast<float>(exponent << 23 | static_cast<std::uint32_t>(random() & 0x7FFFFFU));
  } else if (round % 3 == 1) {
    // The floats on either side of a hundredth's half.
    const double half = (static_cast<double>(random() % 10'000'000) + 0.5) / 100.0;
    const float nearest = static_cast<float>(half);
    const float neighbours[] = {std::nextafter(nearest, -1.0F), nearest, std::nextafter(nearest, 1e30F)};
    share = neighbours[random() % 3];
  } else {
    // Odd eighths: shares whose hundredths end in an exact half.
    share = static_cast<float>(random() % (1U << 20) | 1U) / 8.0F;
  }
  return negative ? -share : share;
}

TEST(FormatShare32Test, MatchesPrintfExceptForTheSignOfZero) {
  std::mt19937_64 random(1987);
  for (int round = 0; round < 6000; ++round) {
    const float share = RandomShare(random, round);
    ASSERT_EQ(Formatted(share), PrintfWithOurSign(share)) << std::hexfloat << share;
  }
}

}  // namespace
}  // namespace dirgauge
