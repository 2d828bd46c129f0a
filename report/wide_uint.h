// An unsigned 128-bit integer for the exact share arithmetic of both
// editions. Compilers for 64-bit targets have one built in; 32-bit targets
// (i686, armhf) have none, so there the same operations come from two 64-bit
// halves. Every operation is exact modulo 2^128 either way, so a share's
// bits never depend on which one a build uses.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace dirgauge {

class PortableUint128 {
 public:
  constexpr PortableUint128() = default;
  constexpr PortableUint128(std::uint64_t value) : low_(value) {}  // NOLINT: converts like an integer
  constexpr PortableUint128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t High() const { return high_; }
  constexpr std::uint64_t Low() const { return low_; }

  friend constexpr bool operator==(PortableUint128, PortableUint128) = default;
  friend constexpr std::strong_ordering operator<=>(PortableUint128 a, PortableUint128 b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1U : 0U), low};
  }
  friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1U : 0U), a.low_ - b.low_};
  }
  friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) {
    const PortableUint128 low = MultiplyWide(a.low_, b.low_);
    return {low.high_ + a.high_ * b.low_ + a.low_ * b.high_, low.low_};
  }
  friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  // Shifts by 0 to 127 places, as for the built-in type.
  friend constexpr PortableUint128 operator<<(PortableUint128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return {a.low_ << (shift - 64), 0};
    return {a.high_ << shift | a.low_ >> (64 - shift), a.low_ << shift};
  }
  friend constexpr PortableUint128 operator>>(PortableUint128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return {0, a.high_ >> (shift - 64)};
    return {a.high_ >> shift, a.low_ >> shift | a.high_ << (64 - shift)};
  }
  // Precondition: divisor != 0.
  friend constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b);
  friend constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b);

  constexpr PortableUint128& operator<<=(int shift) { return *this = *this << shift; }
  constexpr PortableUint128& operator>>=(int shift) { return *this = *this >> shift; }
  constexpr PortableUint128& operator/=(PortableUint128 b);
  constexpr PortableUint128& operator*=(PortableUint128 b) { return *this = *this * b; }
  constexpr PortableUint128& operator++() { return *this = *this + 1U; }

 private:
  struct Division;

  // a * b in full, from 32-bit pieces.
  static constexpr PortableUint128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFFU;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFFU;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t middle = (low_low >> 32) + (a_high * b_low & 0xFFFFFFFFU) + a_low * b_high;
    const std::uint64_t high = a_high * b_high + (a_high * b_low >> 32) + (middle >> 32);
    return {high, middle << 32 | (low_low & 0xFFFFFFFFU)};
  }

  static constexpr int BitWidth(PortableUint128 a) {
    return a.high_ != 0 ? 128 - std::countl_zero(a.high_) : 64 - std::countl_zero(a.low_);
  }

  static constexpr Division DivideWithRemainder(PortableUint128 a, PortableUint128 b);

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

struct PortableUint128::Division {
  PortableUint128 quotient;
  PortableUint128 remainder;
};

// Binary long division, one quotient bit per step from the highest the
// quotient can have; when both fit 64 bits the host's division does it.
constexpr PortableUint128::Division PortableUint128::DivideWithRemainder(PortableUint128 a, PortableUint128 b) {
  if (a.high_ == 0 && b.high_ == 0) return {a.low_ / b.low_, a.low_ % b.low_};
  PortableUint128 quotient;
  PortableUint128 remainder = a;
  for (int bit = BitWidth(a) - BitWidth(b); bit >= 0; --bit) {
    const PortableUint128 step = b << bit;
    if (remainder >= step) {
      remainder = remainder - step;
      quotient = quotient | (PortableUint128{1} << bit);
    }
  }
  return {quotient, remainder};
}

constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b) {
  return PortableUint128::DivideWithRemainder(a, b).quotient;
}
constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b) {
  return PortableUint128::DivideWithRemainder(a, b).remainder;
}
constexpr PortableUint128& PortableUint128::operator/=(PortableUint128 b) { return *this = *this / b; }

constexpr std::uint64_t Low64(PortableUint128 value) { return value.Low(); }
constexpr std::uint64_t High64(PortableUint128 value) { return value.High(); }

#if defined(__SIZEOF_INT128__) && !defined(DIRGAUGE_PORTABLE_WIDE)
__extension__ typedef unsigned __int128 WideUint;
constexpr std::uint64_t Low64(WideUint value) { return static_cast<std::uint64_t>(value); }
constexpr std::uint64_t High64(WideUint value) { return static_cast<std::uint64_t>(value >> 64); }
#else
using WideUint = PortableUint128;
#endif

}  // namespace dirgauge
