// The 6-byte reals of the DOS edition against exact rationals: the share
// Percent48 computes, products and quotients of any two values, and the text
// FormatReal48 writes for each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dirgauge16/real48.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/models.h"

namespace {

using dirgauge::Real48;
namespace models = dirgauge::models;

// Lowest bit position of a full 40-bit significand: a nonzero value is significand * 2^exponent
// with this bit set, so 1.0 is 2^39 * 2^-39, exponent byte 129 (129 - 168 = -39).
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
constexpr int kExponentBias = 168;

models::Real48Model ModelOf(Real48 x) {
  // Zero takes the model's default form, so the sign and exponent accessors are not consulted for
  // it.
  if (x.IsZero()) return {};
  return {x.IsNegative(), x.Significand(), x.Exponent()};
}

std::string Describe(const models::Real48Model& x) {
  if (x.significand == 0) return "0";
  return std::string(x.negative ? "-" : "") + std::to_string(x.significand) + "*2^" + std::to_string(x.exponent);
}

[[noreturn]] void Mismatch(const std::string& what, const std::string& got, const std::string& expected) {
  (void)std::fprintf(stderr, "%s: got %s, expected %s\n", what.c_str(), got.c_str(), expected.c_str());
  // The abort is what makes the fuzzer record the input as a failure.
  std::abort();
}

void ExpectValue(const std::string& what, Real48 got, const models::Real48Model& expected) {
  const models::Real48Model actual = ModelOf(got);
  // No tolerance: a result one unit off in the last bit of the significand fails.
  if (actual.negative != expected.negative || actual.significand != expected.significand ||
      actual.exponent != expected.exponent) {
    Mismatch(what, Describe(actual), Describe(expected));
  }
}

void ExpectText(const std::string& what, Real48 x) {
  char text[64];
  const std::size_t length = dirgauge::FormatReal48(x, text);
  const std::string got(text, length);
  // The expected text derives from x itself, so a formatting fault shows apart from an arithmetic
  // one.
  const std::string expected = models::FormatModel(ModelOf(x));
  if (got != expected) Mismatch("text of " + what, got, expected);
}

// Any 6-byte value: an exponent byte (0 is the value 0), 39 fraction bits
// and a sign, laid out as real48.h has them.
Real48 AnyReal(models::FuzzInput& in) {
  const auto exponent_byte = static_cast<int>(in.Take(1));
  const std::uint64_t fraction = in.Take(5);
  // Tested only after all six bytes are taken, so the next operand starts at the same offset
  // whether or not this one is zero.
  if (exponent_byte == 0) return Real48{};
  const bool negative = (fraction >> 39 & 1U) != 0;
  // Bit 39 of the fraction held the sign and now gives way to the hidden bit: bytes 81 00 00 00 00
  // 80 (hex) become negative, 2^39, exponent -39, which is -1.
  return Real48::FromScaled(negative, kHiddenBit | (fraction & (kHiddenBit - 1)), exponent_byte - kExponentBias);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  models::FuzzInput in(data, size);
  const std::int64_t part = in.Integer();
  const std::int64_t whole = in.Integer();
  const std::string pair = std::to_string(part) + " of " + std::to_string(whole);
  if (whole != 0) {
    const Real48 share = dirgauge::Percent48(part, whole);
    ExpectValue("Percent48(" + pair + ")", share, models::PercentModel(part, whole));
    ExpectText("Percent48(" + pair + ")", share);
  }
  // The two integers use 18 bytes; a shorter or equal input has nothing left for operands.
  if (in.Empty()) return 0;

  const Real48 a = AnyReal(in);
  const Real48 b = AnyReal(in);
  const models::Real48Model x = ModelOf(a);
  const models::Real48Model y = ModelOf(b);
  const std::string operands = Describe(x) + " and " + Describe(y);
  ExpectText(Describe(x), a);
  // A result beyond the largest magnitude is outside what the type promises.
  const models::Real48Model product = models::Multiply(x, y);
  // Only the upper end is guarded, so products too small for the type are still compared with the
  // model.
  if (product.exponent <= models::kReal48LargestExponent) ExpectValue("product of " + operands, a * b, product);
  if (!b.IsZero()) {
    const models::Real48Model quotient = models::Divide(x, y);
    if (quotient.exponent <= models::kReal48LargestExponent) ExpectValue("quotient of " + operands, a / b, quotient);
  }
  return 0;
}
