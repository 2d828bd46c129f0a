// Independent models of the arithmetic and naming the suite and the fuzz
// harnesses check the programs against: the suite's oracle. Each is written
// from the rule it models, as plainly as possible and without regard for
// speed: exact rationals for the 6-byte reals and for the extended-precision
// steps of the 32-bit shares, printf for their text, and a literal reading
// of the 8.3 alias rule. Nothing here depends on the host's floating-point
// formats, so the models mean the same on every CPU.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dirgauge::models {

// A model that finds itself outside what it was written for stops the run:
// the harness must not take that for agreement.
[[noreturn]] inline void ModelFault(const char* what) {
  (void)std::fprintf(stderr, "model fault: %s\n", what);
  std::abort();
}

// ---- Exact rationals ------------------------------------------------------------

// Unsigned big integer, little-endian 32-bit limbs without leading zeros.
class Big {
 public:
  Big(std::uint64_t value = 0) {  // NOLINT: implicit on purpose
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }
  bool IsZero() const { return limbs_.empty(); }
  int BitLength() const {
    if (limbs_.empty()) return 0;
    return 32 * static_cast<int>(limbs_.size() - 1) + static_cast<int>(std::bit_width(limbs_.back()));
  }
  std::uint64_t ToU64() const {
    if (limbs_.size() > 2) ModelFault("Big::ToU64 beyond 64 bits");
    std::uint64_t value = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) value = (value << 32) | limbs_[i];
    return value;
  }
  Big Shifted(int bits) const {
    Big result;
    result.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      const std::uint64_t wide = (std::uint64_t{limb} << (bits % 32)) | carry;
      result.limbs_.push_back(static_cast<std::uint32_t>(wide));
      carry = bits % 32 == 0 ? 0 : static_cast<std::uint32_t>(wide >> 32);
    }
    result.limbs_.push_back(carry);
    result.Trim();
    return result;
  }
  friend Big operator*(const Big& a, const Big& b) {
    Big result;
    result.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t sum = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + result.limbs_[i + j] + carry;
        result.limbs_[i + j] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
      }
      result.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    result.Trim();
    return result;
  }
  // Precondition: *this >= b.
  void Subtract(const Big& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::int64_t difference =
          std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    if (borrow != 0) ModelFault("Big subtraction below zero");
    Trim();
  }
  void HalveDown() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    Trim();
  }
  friend std::strong_ordering operator<=>(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const Big& a, const Big& b) = default;

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// A non-negative rational num / den.
struct Rational {
  Big num;
  Big den = 1;
};

inline bool AtLeast(const Rational& a, const Rational& b) { return a.num * b.den >= b.num * a.den; }

// 10^n, computed once for each n the models need.
inline const Big& PowerOfTen(int n) {
  static std::vector<Big> powers = {Big(1)};
  if (n < 0 || n > 400) ModelFault("power of ten out of range");
  while (static_cast<int>(powers.size()) <= n) powers.push_back(powers.back() * 10);
  return powers[static_cast<std::size_t>(n)];
}

inline Rational PowerOfTenRational(int n) { return n >= 0 ? Rational{PowerOfTen(n), 1} : Rational{1, PowerOfTen(-n)}; }

// floor(log10 r) for r > 0: a first guess from the bit lengths (off by at
// most one or two), settled by exact comparison.
inline int FloorLog10(const Rational& r) {
  int e = static_cast<int>((r.num.BitLength() - r.den.BitLength()) * 30103L / 100000L);
  while (AtLeast(r, PowerOfTenRational(e + 1))) ++e;
  while (!AtLeast(r, PowerOfTenRational(e))) --e;
  return e;
}

// floor(n / d), known to be below 2^(top_bit + 1), by binary long division.
inline std::uint64_t FloorQuotient(Big n, const Big& d, Big* remainder, int top_bit = 40) {
  std::uint64_t quotient = 0;
  Big step = d.Shifted(top_bit);
  for (int bit = top_bit; bit >= 0; --bit, step.HalveDown()) {
    if (n >= step) {
      n.Subtract(step);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  if (!(n < d)) ModelFault("quotient beyond its top bit");
  if (remainder != nullptr) *remainder = n;
  return quotient;
}

// ---- 6-byte reals -------------------------------------------------------------------

// +-significand * 2^exponent with 2^39 <= significand < 2^40; all zero for 0.
struct Real48Model {
  bool negative = false;
  std::uint64_t significand = 0;
  int exponent = 0;
};

constexpr int kReal48SmallestExponent = -167;
constexpr int kReal48LargestExponent = 87;

inline Rational Magnitude(const Real48Model& x) {
  return {Big(x.significand).Shifted(std::max(x.exponent, 0)), Big(1).Shifted(std::max(-x.exponent, 0))};
}

// The exact value r rounded half up to 40 significant bits; 0 below the
// smallest magnitude. The largest exponent is not enforced: callers compare
// with kReal48LargestExponent.
inline Real48Model Round(bool negative, Rational r) {
  if (r.num.IsZero()) return {};
  int exponent = 0;
  const int shift = r.den.BitLength() - r.num.BitLength() + 39;
  if (shift > 0) r.num = r.num.Shifted(shift);
  if (shift < 0) r.den = r.den.Shifted(-shift);
  exponent -= shift;
  while (!AtLeast(r, {Big(1).Shifted(39), 1})) {
    r.num = r.num.Shifted(1);
    --exponent;
  }
  while (AtLeast(r, {Big(1).Shifted(40), 1})) {
    r.den = r.den.Shifted(1);
    ++exponent;
  }
  Big remainder;
  std::uint64_t q = FloorQuotient(r.num, r.den, &remainder);
  if (remainder.Shifted(1) >= r.den) ++q;
  if (q == std::uint64_t{1} << 40) {
    q >>= 1;
    ++exponent;
  }
  if (exponent < kReal48SmallestExponent) return {};
  return {negative, q, exponent};
}

inline Real48Model FromIntegerModel(std::int64_t v) {
  const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  return Round(v < 0, {magnitude, 1});
}

inline Real48Model Multiply(const Real48Model& a, const Real48Model& b) {
  const Rational x = Magnitude(a);
  const Rational y = Magnitude(b);
  return Round(a.negative != b.negative, {x.num * y.num, x.den * y.den});
}

// Precondition: b is not 0.
inline Real48Model Divide(const Real48Model& a, const Real48Model& b) {
  const Rational x = Magnitude(a);
  const Rational y = Magnitude(b);
  return Round(a.negative != b.negative, {x.num * y.den, x.den * y.num});
}

inline Real48Model PercentModel(std::int64_t part, std::int64_t whole) {
  return Multiply(Divide(FromIntegerModel(part), FromIntegerModel(whole)), FromIntegerModel(100));
}

// 10^n as the 6-byte formatter has it: the constant 10^(4*(n/4)), rounded,
// then one rounded product by 10 for each step that remains.
inline Real48Model PowerOfTenModel(int n) {
  Real48Model power = Round(false, PowerOfTenRational(4 * (n / 4)));
  for (int i = 0; i < n % 4; ++i) power = Multiply(power, FromIntegerModel(10));
  return power;
}

// The text of a 6-byte real with two decimals: the magnitude scaled into 1 to 10 by a
// power of ten in 6-byte arithmetic, its first 12 digits taken as they
// stand, kept through the second decimal (at most 11 digits) and rounded
// half up on the next digit; a minus for every negative value.
inline std::string FormatModel(const Real48Model& x) {
  std::string cents = "0";
  if (x.significand != 0) {
    const Real48Model m{false, x.significand, x.exponent};
    const int e = FloorLog10(Magnitude(m));
    const Real48Model s = e > 0 ? Divide(m, PowerOfTenModel(e)) : e < 0 ? Multiply(m, PowerOfTenModel(-e)) : m;
    const Rational scaled = Magnitude(s);
    const int log = FloorLog10(scaled);
    const int exponent = e + log;
    const std::uint64_t digits12 = FloorQuotient(scaled.num * PowerOfTen(11 - log), scaled.den, nullptr);
    const int keep = std::min(exponent + 3, 11);
    if (keep >= 0) {
      const std::uint64_t scale = PowerOfTen(12 - keep).ToU64();
      std::uint64_t kept = digits12 / scale;
      if (digits12 / (scale / 10) % 10 >= 5) ++kept;
      cents = std::to_string(kept) + std::string(static_cast<std::size_t>(exponent - keep + 3), '0');
    }
  }
  cents.erase(0, std::min(cents.find_first_not_of('0'), cents.size()));
  if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
  std::string text = (x.negative ? "-" : "") + cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

// ---- 32-bit shares ------------------------------------------------------------------

// significand * 2^exponent, exactly.
inline Rational ScaledRational(std::uint64_t significand, int exponent) {
  return {Big(significand).Shifted(std::max(exponent, 0)), Big(1).Shifted(std::max(-exponent, 0))};
}

// A binary floating-point magnitude: significand * 2^exponent with exactly
// `bits` significant bits in the significand.
struct BinaryModel {
  std::uint64_t significand = 0;
  int exponent = 0;
};

// The exact value r > 0 rounded to the nearest value of `bits` significant
// bits (at most 64), a tie to the even significand; no exponent range.
inline BinaryModel RoundToEven(Rational r, int bits) {
  if (r.num.IsZero()) ModelFault("RoundToEven of zero");
  int exponent = 0;
  const int shift = r.den.BitLength() - r.num.BitLength() + bits - 1;
  if (shift > 0) r.num = r.num.Shifted(shift);
  if (shift < 0) r.den = r.den.Shifted(-shift);
  exponent -= shift;
  const Big lowest = Big(1).Shifted(bits - 1);
  while (!AtLeast(r, {lowest, 1})) {
    r.num = r.num.Shifted(1);
    --exponent;
  }
  while (AtLeast(r, {lowest.Shifted(1), 1})) {
    r.den = r.den.Shifted(1);
    ++exponent;
  }
  Big remainder;
  std::uint64_t q = FloorQuotient(r.num, r.den, &remainder, bits - 1);
  const Big twice = remainder.Shifted(1);
  if (twice > r.den || (twice == r.den && (q & 1U) != 0)) ++q;
  if (bits < 64 ? q == std::uint64_t{1} << bits : q == 0) {
    q = std::uint64_t{1} << (bits - 1);
    ++exponent;
  }
  return {q, exponent};
}

// What the x87 unit computes for part / whole * 100 stored as a float: the
// integers loaded exactly, the quotient rounded to a 64-bit significand,
// the product with 100 rounded again, then rounded to a float's 24 bits,
// every tie to even. The sign is that of an IEEE division, so 0 over a
// negative whole is -0. Precondition: whole != 0.
inline float ExtendedPercent(std::int64_t part, std::int64_t whole) {
  if (whole == 0) ModelFault("share of a zero whole");
  const auto magnitude = [](std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  };
  const bool negative = (part < 0) != (whole < 0);
  if (part == 0) return negative ? -0.0F : 0.0F;
  const BinaryModel quotient = RoundToEven({magnitude(part), magnitude(whole)}, 64);
  const Rational exact_product = ScaledRational(quotient.significand, quotient.exponent);
  const BinaryModel product = RoundToEven({exact_product.num * 100, exact_product.den}, 64);
  const BinaryModel stored = RoundToEven(ScaledRational(product.significand, product.exponent), 24);
  if (stored.exponent < -149 || stored.exponent > 104) ModelFault("share outside the normal floats");
  // A 24-bit integer scaled by a power of two within the normal range: exact.
  const float value = std::ldexp(static_cast<float>(stored.significand), stored.exponent);
  return negative ? -value : value;
}

// "%5.2f" of the float widened to double, with no minus on a zero.
inline std::string PrintfShare(float share) {
  char text[80];
  const int length = std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(share));
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) ModelFault("share text too long");
  const std::string printed(text, static_cast<std::size_t>(length));
  return printed == "-0.00" ? " 0.00" : printed;
}

// ---- 8.3 names ----------------------------------------------------------------------

inline bool InShortNameSet(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// A base of 1 to 8 characters of the set, optionally a dot and 1 to 3 more.
inline bool ValidShortNameModel(std::string_view name) {
  const auto part_ok = [](std::string_view part, std::size_t most) {
    return !part.empty() && part.size() <= most && std::all_of(part.begin(), part.end(), InShortNameSet);
  };
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return part_ok(name, 8);
  return part_ok(name.substr(0, dot), 8) && part_ok(name.substr(dot + 1), 3);
}

// The 8.3 names of one directory, entry after entry in listing order, read
// literally from the rule: upper-case the ASCII letters; the result itself
// if it is a valid short name no earlier entry has; else an alias from the
// part before the last dot (the whole name when no dot follows the first
// character) with blanks and dots dropped and every other byte outside the
// set made '_', its first 6 characters ('_' when none), "~N" with the
// smallest N from 1 that makes the name unique, the base shortened so that
// base and "~N" fit 8 characters, and the extension treated the same way
// and cut to 3 (no dot when nothing is left of it).
class ShortNameModel {
 public:
  std::optional<std::string> Assign(std::string_view host_name) {
    std::string upper(host_name);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (ValidShortNameModel(upper) && given_.count(upper) == 0) {
      given_.insert(upper);
      return upper;
    }
    const std::size_t last_dot = upper.rfind('.');
    const bool has_extension = last_dot != std::string::npos && last_dot > 0;
    const std::string base_part = has_extension ? upper.substr(0, last_dot) : upper;
    const std::string extension_part = has_extension ? upper.substr(last_dot + 1) : "";
    std::string base = Treated(base_part).substr(0, 6);
    if (base.empty()) base = "_";
    const std::string extension = Treated(extension_part).substr(0, 3);
    for (std::uint32_t n = 1; n <= 999999; ++n) {
      const std::string number = "~" + std::to_string(n);
      std::string name = base.substr(0, 8 - number.size()) + number;
      if (!extension.empty()) name += "." + extension;
      if (given_.insert(name).second) return name;
    }
    return std::nullopt;
  }

 private:
  static std::string Treated(const std::string& part) {
    std::string out;
    for (char c : part) {
      if (c == ' ' || c == '.') continue;
      out += InShortNameSet(c) ? c : '_';
    }
    return out;
  }

  std::set<std::string> given_;
};

}  // namespace dirgauge::models
