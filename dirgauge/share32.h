// Shares of the 32-bit edition: a part of a whole as a percentage in a 32-bit
// float, and its "%5.2f" text.
//
// A share is computed in extended precision: both integers loaded exactly
// with a 64-bit significand, divided, multiplied by the single-precision
// constant 100, each step rounded to 64 bits, and only then stored as a
// float. Storing is a second rounding (64 bits, then 24), and it decides the
// last bit of some shares, which in turn decides some printed digits.
// Reports must match bit for bit on every host, including those with no x87
// unit or whose compilers keep long double at 53 bits, so every rounding here
// is done in integer arithmetic: the host's floating-point unit, its rounding
// mode and its precision control never enter the result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dirgauge {

// part / whole * 100, rounded as the x87 sequence above does it: the quotient
// and the product each to the nearest 64-bit significand, then the product to
// the nearest float, every tie to even. The sign is that of an IEEE division,
// so a zero part over a negative whole gives -0.0f.
// Precondition: whole != 0. Every result is a normal float or zero (the
// magnitudes lie between about 1e-17 and 9.3e20).
float Percent32(std::int64_t part, std::int64_t whole);

// Room FormatShare32 requires in its output buffer.
constexpr std::size_t kShareFieldRoom32 = 64;

// Writes `share` as "%5.2f" does, into `out` (at least kShareFieldRoom32
// bytes), and returns the number of characters written; no NUL, nothing
// allocated. The digits come from the exact value of share * 100 rounded to
// the nearest integer, an exact half to the even one; the text is right-
// aligned in 5 columns, and a longer text takes the columns it needs. A minus
// sign appears only when the share is negative and that integer is not 0, so
// a share that prints as zero never shows "-0.00".
// Precondition: share is finite and |share| < 2^120 (well beyond any share
// Percent32 yields).
std::size_t FormatShare32(float share, char* out);

}  // namespace dirgauge
