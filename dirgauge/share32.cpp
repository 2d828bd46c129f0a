#include "dirgauge/share32.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "report/wide_uint.h"

namespace dirgauge {

namespace {

// Wide enough for a 64-bit significand times 100 and for any share times 100.
using Wide = WideUint;

constexpr int kExtendedBits = 64;
constexpr int kFloatBits = 24;
constexpr int kFloatFractionBits = kFloatBits - 1;
constexpr int kFloatExponentBias = 127;
constexpr std::uint32_t kFloatSignBit = 0x80000000U;
constexpr std::uint32_t kFloatFractionMask = (1U << kFloatFractionBits) - 1;

// significand * 2^exponent. A nonzero value keeps the top bit of the
// significand set, as the x87 register does; a zero keeps its sign.
struct Extended {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

int BitWidth(Wide value) {
  const std::uint64_t high = High64(value);
  const std::uint64_t low = Low64(value);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
}

bool IsOdd(Wide value) { return (value & 1U) != 0; }

// value / 2^shift rounded to the nearest integer, a tie to even.
// Precondition: 0 <= shift < 128.
Wide ShiftRightRoundingToEven(Wide value, int shift) {
  if (shift == 0) return value;
  const Wide half = Wide{1} << (shift - 1);
  const Wide dropped = value & ((half << 1) - 1);
  Wide kept = value >> shift;
  if (dropped > half || (dropped == half && IsOdd(kept))) ++kept;
  return kept;
}

struct Rounded {
  Wide significand;
  int exponent;
};

// exact * 2^exponent rounded to a significand of exactly `width` bits.
// Precondition: exact != 0, width < 128.
Rounded RoundToWidth(Wide exact, int exponent, int width) {
  const int excess = BitWidth(exact) - width;
  if (excess <= 0) return {exact << -excess, exponent + excess};
  Wide kept = ShiftRightRoundingToEven(exact, excess);
  int shifted = excess;
  // Rounding up from all ones carries into a new top bit; the bit that
  // falls off is 0, so this shift is exact.
  if (BitWidth(kept) > width) {
    kept >>= 1;
    ++shifted;
  }
  return {kept, exponent + shifted};
}

std::uint64_t Magnitude(std::int64_t value) {
  // Unsigned, so that the most negative value needs no special case.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Exact: every 64-bit integer fits a 64-bit significand.
Extended LoadInteger(std::int64_t value) {
  const std::uint64_t magnitude = Magnitude(value);
  if (magnitude == 0) return {false, 0, 0};
  const int leading = std::countl_zero(magnitude);
  return {value < 0, magnitude << leading, -leading};
}

// Precondition: divisor is nonzero.
Extended Divide(Extended dividend, Extended divisor) {
  const bool negative = dividend.negative != divisor.negative;
  if (dividend.significand == 0) return {negative, 0, 0};
  // Both significands lie in [2^63, 2^64); scaling the dividend by 2^64 when
  // it is the smaller one, else by 2^63, puts the integer quotient in
  // [2^63, 2^64): all 64 bits, with the remainder deciding the rounding.
  const int scale = dividend.significand < divisor.significand ? 64 : 63;
  const Wide numerator = Wide{dividend.significand} << scale;
  Wide quotient = numerator / divisor.significand;
  // No tie is possible: a quotient of two 64-bit integers that is a binary
  // fraction has at most 63 significant bits.
  const Wide twice_remainder = (numerator % divisor.significand) << 1;
  if (twice_remainder > divisor.significand) ++quotient;
  const Rounded rounded = RoundToWidth(quotient, dividend.exponent - divisor.exponent - scale, kExtendedBits);
  return {negative, Low64(rounded.significand), rounded.exponent};
}

Extended MultiplyByHundred(Extended factor) {
  if (factor.significand == 0) return factor;
  const Rounded rounded = RoundToWidth(Wide{factor.significand} * 100U, factor.exponent, kExtendedBits);
  return {factor.negative, Low64(rounded.significand), rounded.exponent};
}

// Built from bits, so the host's rounding mode cannot touch it.
float StoreAsFloat(Extended value) {
  const std::uint32_t sign = value.negative ? kFloatSignBit : 0U;
  if (value.significand == 0) return std::bit_cast<float>(sign);
  const Rounded rounded = RoundToWidth(value.significand, value.exponent, kFloatBits);
  const int biased_exponent = rounded.exponent + kFloatFractionBits + kFloatExponentBias;
  assert(biased_exponent >= 1 && biased_exponent <= 254 && "share outside the normal float range");
  const auto fraction = static_cast<std::uint32_t>(Low64(rounded.significand)) & kFloatFractionMask;
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(biased_exponent) << kFloatFractionBits | fraction);
}

// The exact value of |share| * 100, rounded to the nearest integer, a tie to
// even. Read from the float's bits: a float times 100 is exact in a double,
// so this is the integer a double computation would round to, without
// depending on the host's rounding mode.
Wide HundredthsOf(float share) {
  const auto bits = std::bit_cast<std::uint32_t>(share);
  const auto exponent_field = static_cast<int>((bits >> kFloatFractionBits) & 0xFFU);
  assert(exponent_field != 0xFF && "share must be finite");
  const std::uint32_t fraction = bits & kFloatFractionMask;
  const bool normal = exponent_field != 0;
  const std::uint32_t significand = normal ? fraction | (1U << kFloatFractionBits) : fraction;
  const int exponent = (normal ? exponent_field : 1) - kFloatExponentBias - kFloatFractionBits;
  const Wide scaled = Wide{significand} * 100U;
  if (exponent >= 0) {
    assert(exponent <= 96 && "share too large for the field");
    return scaled << exponent;
  }
  // scaled is below 2^31, so past 64 places it is far under one half and
  // rounds to 0 either way; the cap keeps the shift in range.
  return ShiftRightRoundingToEven(scaled, std::min(-exponent, 64));
}

bool IsNegative(float value) { return (std::bit_cast<std::uint32_t>(value) & kFloatSignBit) != 0; }

char DigitOf(Wide value) { return static_cast<char>('0' + static_cast<int>(Low64(value % 10U))); }

}  // namespace

float Percent32(std::int64_t part, std::int64_t whole) {
  assert(whole != 0);
  return StoreAsFloat(MultiplyByHundred(Divide(LoadInteger(part), LoadInteger(whole))));
}

std::size_t FormatShare32(float share, char* out) {
  constexpr std::size_t kWidth = 5;
  Wide hundredths = HundredthsOf(share);
  const bool show_minus = IsNegative(share) && hundredths != 0;
  char reversed[kShareFieldRoom32];
  std::size_t count = 0;
  reversed[count++] = DigitOf(hundredths);
  hundredths /= 10U;
  reversed[count++] = DigitOf(hundredths);
  hundredths /= 10U;
  reversed[count++] = '.';
  do {
    reversed[count++] = DigitOf(hundredths);
    hundredths /= 10U;
  } while (hundredths != 0);
  if (show_minus) reversed[count++] = '-';
  std::size_t length = 0;
  for (std::size_t pad = count; pad < kWidth; ++pad) out[length++] = ' ';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

}  // namespace dirgauge
