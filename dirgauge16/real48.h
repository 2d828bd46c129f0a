// Real48: the 6-byte real that holds the shares of the DOS edition, with the
// two operations a share needs and its fixed-point text.
//
// Value: 0, or +-S * 2^X with a 40-bit significand S (2^39 <= S < 2^40) and
// an exponent X in [-167, 87]. Byte 0 of the six is the exponent with bias
// 129 (X + 168; 0 means the value 0), bytes 1 to 5 hold the 39 fraction bits
// below the hidden leading 1, least significant byte first, and the top bit
// of byte 5 is the sign. Zero is six zero bytes, so it never carries a sign,
// and a value-initialised Real48 is 0.
//
// Rounding: every operation forms the exact mathematical result and rounds
// its magnitude half up (ties away from zero) to 40 significant bits; a
// carry to 2^40 renormalises. A result below the smallest magnitude becomes
// 0. A result above the largest cannot come from the shares the program
// forms (their magnitudes stay below 1e22): it asserts in debug builds and
// saturates to the largest magnitude otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dirgauge {

class Real48 {
 public:
  constexpr Real48() = default;

  // Exact when |value| fits 40 significant bits (every 32-bit integer, and
  // every magnitude up to 2^40); otherwise rounded.
  static Real48 FromInteger(std::int64_t value);
  // +-magnitude * 2^exponent, rounded; 0 when `magnitude` is 0.
  static Real48 FromScaled(bool negative, std::uint64_t magnitude, int exponent);

  friend Real48 operator*(Real48 a, Real48 b);
  // Precondition: `divisor` is not 0 (asserted in debug builds).
  friend Real48 operator/(Real48 dividend, Real48 divisor);
  friend bool operator==(const Real48&, const Real48&) = default;

  bool IsZero() const;
  bool IsNegative() const;  // false for 0
  // Value = +-Significand() * 2^Exponent(); both are 0 for the value 0.
  std::uint64_t Significand() const;
  int Exponent() const;
  const std::array<std::uint8_t, 6>& Bytes() const { return bytes_; }

 private:
  // Precondition: 2^39 <= significand < 2^40.
  static Real48 Pack(bool negative, std::uint64_t significand, int exponent);

  std::array<std::uint8_t, 6> bytes_{};
};

static_assert(sizeof(Real48) == 6);
static_assert(std::is_trivially_copyable_v<Real48>);

// part / whole * 100: both converted, the division first, then the product
// with the 6-byte 100, each rounded. Precondition: `whole` is not 0.
Real48 Percent48(std::int64_t part, std::int64_t whole);

// Room FormatReal48 requires in its output buffer.
constexpr std::size_t kShareFieldRoom48 = 64;

// Writes `x` with two decimals, right-aligned in five columns, wider when
// the text needs more, never cut. A negative value keeps
// its minus even when it prints as zero ("-0.00"). `out` must hold at least
// kShareFieldRoom48 bytes; returns the number of characters written, without
// a NUL. Allocates nothing.
std::size_t FormatReal48(Real48 x, char* out);

}  // namespace dirgauge
