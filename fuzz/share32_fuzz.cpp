// The 32-bit edition's shares against the host's own x87 arithmetic and
// printf: Percent32 bit for bit, and FormatShare32 for the shares it yields
// and for any float within its domain.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dirgauge/share32.h"
#include "fuzz/fuzz_input.h"
#include "tests/support/models.h"

namespace {

namespace models = dirgauge::models;

[[noreturn]] void Mismatch(const std::string& what, const std::string& got, const std::string& expected) {
  (void)std::fprintf(stderr, "%s: got %s, expected %s\n", what.c_str(), got.c_str(), expected.c_str());
  // Ends the process so that the fuzzer keeps the input that led here.
  std::abort();
}

// Gives the exact value and the raw bits, which tell apart floats that a rounded decimal would
// show alike.
std::string Hex(float value) {
  char text[48];
  (void)std::snprintf(text, sizeof text, "%a (0x%08x)", static_cast<double>(value),
                      std::bit_cast<std::uint32_t>(value));
  return text;
}

void ExpectText(float share) {
  char field[dirgauge::kShareFieldRoom32];
  // The call fills the field and returns its length before the string constructor reads it, so no
  // terminator is needed.
  const std::string got(field, dirgauge::FormatShare32(share, field));
  const std::string expected = models::PrintfShare(share);
  if (got != expected) Mismatch("text of " + Hex(share), got, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  models::FuzzInput in(data, size);
  const std::int64_t part = in.Integer();
  const std::int64_t whole = in.Integer();
  if (whole != 0) {
    const float got = dirgauge::Percent32(part, whole);
    const float expected = models::ExtendedPercent(part, whole);
    // Compared as bits because == would take -0 for +0 and would call two identical NaNs
    // different.
    if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected)) {
      Mismatch("Percent32(" + std::to_string(part) + ", " + std::to_string(whole) + ")", Hex(got), Hex(expected));
    }
    ExpectText(got);
  }
  if (in.Empty()) return 0;
  // The four bytes are the float's bits, lowest first: 00 00 80 3F (hex) is 0x3F800000, or 1.0.
  const float any = std::bit_cast<float>(static_cast<std::uint32_t>(in.Take(4)));
  // NaN, the infinities and magnitudes from 2^120 up are left out; negative values, both zeros and
  // subnormals stay in.
  if (std::isfinite(any) && std::fabs(any) < 0x1p120F) ExpectText(any);
  return 0;
}
