#include "dirgauge16/real48.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "report/wide_uint.h"

namespace dirgauge {
namespace {

using Wide = WideUint;

constexpr int kSignificandBits = 40;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << (kSignificandBits - 1);
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
constexpr std::uint64_t kLargestSignificand = (kHiddenBit << 1) - 1;
constexpr int kExponentBias = 168;  // byte 0 of 1.0 = 2^39 * 2^-39 is 129
constexpr int kSmallestExponent = 1 - kExponentBias;
constexpr int kLargestExponent = 255 - kExponentBias;
constexpr std::uint8_t kSignBit = 0x80;

int BitLength(std::uint64_t value) { return static_cast<int>(std::bit_width(value)); }

int BitLength(Wide value) {
  if (High64(value) != 0) return 64 + BitLength(High64(value));
  return BitLength(Low64(value));
}

// Half-up rounding to 40 bits reads only the bits down to the first one
// below the 40th, so cutting a wide result to its top 64 bits before the
// rounding changes nothing.
std::uint64_t KeepTop64Bits(Wide value, int& exponent) {
  const int dropped = std::max(BitLength(value) - 64, 0);
  exponent += dropped;
  return Low64(value >> dropped);
}

}  // namespace

Real48 Real48::Pack(bool negative, std::uint64_t significand, int exponent) {
  if (exponent < kSmallestExponent) return Real48{};
  assert(exponent <= kLargestExponent && "6-byte real overflow");
  if (exponent > kLargestExponent) {
    exponent = kLargestExponent;
    significand = kLargestSignificand;
  }
  Real48 packed;
  packed.bytes_[0] = static_cast<std::uint8_t>(exponent + kExponentBias);
  const std::uint64_t fraction = significand & kFractionMask;
  for (std::size_t i = 1; i < packed.bytes_.size(); ++i) {
    packed.bytes_[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  }
  if (negative) packed.bytes_[5] = static_cast<std::uint8_t>(packed.bytes_[5] | kSignBit);
  return packed;
}

Real48 Real48::FromScaled(bool negative, std::uint64_t magnitude, int exponent) {
  if (magnitude == 0) return Real48{};
  const int length = BitLength(magnitude);
  if (length <= kSignificandBits) {
    const int shift = kSignificandBits - length;
    return Pack(negative, magnitude << shift, exponent - shift);
  }
  const int dropped = length - kSignificandBits;
  std::uint64_t significand = magnitude >> dropped;
  exponent += dropped;
  if ((magnitude >> (dropped - 1)) & 1) ++significand;
  if (significand > kLargestSignificand) {
    significand >>= 1;
    ++exponent;
  }
  return Pack(negative, significand, exponent);
}

Real48 Real48::FromInteger(std::int64_t value) {
  const bool negative = value < 0;
  const auto magnitude = static_cast<std::uint64_t>(value);
  return FromScaled(negative, negative ? 0 - magnitude : magnitude, 0);
}

Real48 operator*(Real48 a, Real48 b) {
  if (a.IsZero() || b.IsZero()) return Real48{};
  int exponent = a.Exponent() + b.Exponent();
  const Wide product = Wide{a.Significand()} * b.Significand();
  const std::uint64_t top = KeepTop64Bits(product, exponent);
  return Real48::FromScaled(a.IsNegative() != b.IsNegative(), top, exponent);
}

// The truncated quotient of the dividend shifted by 41 has 41 or 42
// significant bits, so its first dropped bit is that of the exact quotient:
// half-up rounding of it is the rounding of the exact result.
Real48 operator/(Real48 dividend, Real48 divisor) {
  assert(!divisor.IsZero() && "6-byte real division by zero");
  if (dividend.IsZero()) return Real48{};
  constexpr int kShift = kSignificandBits + 1;
  const Wide quotient = (Wide{dividend.Significand()} << kShift) / divisor.Significand();
  const int exponent = dividend.Exponent() - divisor.Exponent() - kShift;
  return Real48::FromScaled(dividend.IsNegative() != divisor.IsNegative(), Low64(quotient), exponent);
}

bool Real48::IsZero() const { return bytes_[0] == 0; }

bool Real48::IsNegative() const { return !IsZero() && (bytes_[5] & kSignBit) != 0; }

std::uint64_t Real48::Significand() const {
  if (IsZero()) return 0;
  std::uint64_t fraction = bytes_[5] & 0x7Fu;
  for (std::size_t i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes_[i];
  return kHiddenBit | fraction;
}

int Real48::Exponent() const { return IsZero() ? 0 : bytes_[0] - kExponentBias; }

Real48 Percent48(std::int64_t part, std::int64_t whole) {
  return Real48::FromInteger(part) / Real48::FromInteger(whole) * Real48::FromInteger(100);
}

// ---- Text with two decimals ------------------------------------------------

namespace {

constexpr std::size_t kFieldWidth = 5;
constexpr int kDecimals = 2;
constexpr int kScaledDigits = 12;
constexpr int kMostKeptDigits = 11;
// Below 2^-10 (< 10^-3) the deciding digit is at most a leading zero or a
// digit below 5 (nothing rounds), so such a magnitude prints as 0.00 and
// needs no decimal exponent; above it the exponent lies in [-4, 38].
constexpr int kSmallestBinaryMagnitude = -10;
constexpr int kSmallestDecimalExponent = -4;
constexpr int kLargestDecimalExponent = 38;  // 2^127 < 10^39

Wide PowerOfFive(int n) {
  Wide power = 1;
  for (int i = 0; i < n; ++i) power *= 5;
  return power;
}

// Whether value * 2^shift >= bound, exactly; `bound` >= 1.
bool ScaledAtLeast(Wide value, int shift, Wide bound) {
  if (shift >= 0) return shift >= 128 ? value != 0 : value > ((bound - 1) >> shift);
  return -shift < 128 && (value >> -shift) >= bound;
}

// Whether the magnitude m >= 10^e, where 10^e = 5^e * 2^e; e >= -4 keeps the
// scaled significand within 128 bits.
bool AtLeastPowerOfTen(Real48 m, int e) {
  const Wide significand = m.Significand();
  const int shift = m.Exponent() - e;
  if (e >= 0) return ScaledAtLeast(significand, shift, PowerOfFive(e));
  return ScaledAtLeast(significand * PowerOfFive(-e), shift, 1);
}

// The e with 10^e <= m < 10^(e+1). Precondition: m >= 2^-10.
int DecimalExponent(Real48 m) {
  int e = kLargestDecimalExponent;
  while (e > kSmallestDecimalExponent && !AtLeastPowerOfTen(m, e)) --e;
  return e;
}

// 10^n as the formatter has it: the constant 10^(4*(n/4)) times 10 for each
// remaining step, every constant and product rounded.
Real48 PowerOfTen(int n) {
  int exponent = 4 * (n / 4);
  const std::uint64_t fivePower = KeepTop64Bits(PowerOfFive(4 * (n / 4)), exponent);
  Real48 power = Real48::FromScaled(false, fivePower, exponent);
  const Real48 ten = Real48::FromInteger(10);
  for (int i = 0; i < n % 4; ++i) power = power * ten;
  return power;
}

Real48 ScaleIntoOneToTen(Real48 m, int e) {
  if (e > 0) return m / PowerOfTen(e);
  if (e < 0) return m * PowerOfTen(-e);
  return m;
}

// Leading decimal digits of a value: value ~ d[0].d[1]d[2]... * 10^exponent.
template <int N>
struct Digits {
  std::array<char, N> digit{};
  int count = 0;
  int exponent = 0;
};

// The first 12 significant digits of s, truncated. s is about 1 to 10, but
// the rounding of the scaling may leave it at 10 or just below 1: its digits
// are then taken as they stand, and the exponent follows the first of them.
Digits<kScaledDigits> TruncatedDigits(Real48 s, int e) {
  const int fractionBits = -s.Exponent();
  assert(fractionBits > 0 && fractionBits <= 60 && "scaled value far outside 1 to 10");
  const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
  std::uint64_t whole = s.Significand() >> fractionBits;
  std::uint64_t fraction = s.Significand() & mask;
  Digits<kScaledDigits> digits;
  char wholeText[20];
  int wholeLength = 0;
  for (; whole != 0; whole /= 10) wholeText[wholeLength++] = static_cast<char>('0' + whole % 10);
  digits.exponent = e + wholeLength - 1;
  while (wholeLength > 0 && digits.count < kScaledDigits) digits.digit[digits.count++] = wholeText[--wholeLength];
  while (digits.count < kScaledDigits) {
    fraction *= 10;
    const auto digit = static_cast<char>('0' + (fraction >> fractionBits));
    fraction &= mask;
    if (digits.count == 0 && digit == '0') {
      --digits.exponent;
      continue;
    }
    digits.digit[digits.count++] = digit;
  }
  return digits;
}

// Keeps the digits through the second decimal, at most 11 of them, rounded
// half up on the next digit; the carry out of 9...9 becomes a new leading 1.
Digits<kScaledDigits> KeptDigits(const Digits<kScaledDigits>& all) {
  Digits<kScaledDigits> kept;
  kept.exponent = all.exponent;
  const int keep = std::min(all.exponent + 1 + kDecimals, kMostKeptDigits);
  if (keep < 0) return kept;
  std::copy_n(all.digit.begin(), keep, kept.digit.begin());
  kept.count = keep;
  if (all.digit[static_cast<std::size_t>(keep)] < '5') return kept;
  int i = keep - 1;
  for (; i >= 0 && kept.digit[static_cast<std::size_t>(i)] == '9'; --i) kept.digit[static_cast<std::size_t>(i)] = '0';
  if (i >= 0) {
    ++kept.digit[static_cast<std::size_t>(i)];
  } else {
    kept.digit[static_cast<std::size_t>(kept.count++)] = '0';
    kept.digit[0] = '1';
    ++kept.exponent;
  }
  return kept;
}

char DigitAt(const Digits<kScaledDigits>& kept, int position) {
  const int index = kept.exponent - position;
  return index >= 0 && index < kept.count ? kept.digit[static_cast<std::size_t>(index)] : '0';
}

std::size_t WriteFixed(bool negative, const Digits<kScaledDigits>& kept, char* text) {
  std::size_t length = 0;
  if (negative) text[length++] = '-';
  for (int position = std::max(kept.exponent, 0); position >= -kDecimals; --position) {
    if (position == -1) text[length++] = '.';
    text[length++] = DigitAt(kept, position);
  }
  return length;
}

Digits<kScaledDigits> KeptDigitsOfMagnitude(Real48 m) {
  if (m.IsZero() || m.Exponent() + kSignificandBits - 1 < kSmallestBinaryMagnitude) return {};
  const int e = DecimalExponent(m);
  return KeptDigits(TruncatedDigits(ScaleIntoOneToTen(m, e), e));
}

}  // namespace

std::size_t FormatReal48(Real48 x, char* out) {
  const Real48 magnitude = Real48::FromScaled(false, x.Significand(), x.Exponent());
  char text[64];
  const std::size_t length = WriteFixed(x.IsNegative(), KeptDigitsOfMagnitude(magnitude), text);
  const std::size_t padding = length < kFieldWidth ? kFieldWidth - length : 0;
  std::memset(out, ' ', padding);
  std::memcpy(out + padding, text, length);
  return padding + length;
}

}  // namespace dirgauge
