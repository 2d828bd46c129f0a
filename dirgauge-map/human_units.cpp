#include "dirgauge-map/human_units.h"

#include <array>
#include <string_view>

namespace dgmap {
namespace {

constexpr std::array<std::string_view, 7> kUnits = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

// |bytes| without overflow: INT64_MIN's magnitude is 2^63.
std::uint64_t Magnitude(std::int64_t bytes) {
  return bytes < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
}

// `magnitude` in tenths of 2^(10 * unit), rounded half away from zero. The
// whole part and the remainder are scaled apart, so nothing overflows and
// no double ever rounds first (2^60 + 2^58 - 1 is 1.2 EiB, not 1.3).
std::uint64_t Tenths(std::uint64_t magnitude, std::size_t unit) {
  const unsigned shift = 10 * static_cast<unsigned>(unit);
  const std::uint64_t whole = magnitude >> shift;
  const std::uint64_t rest = magnitude & ((std::uint64_t{1} << shift) - 1);
  return whole * 10 + ((rest * 10 + (std::uint64_t{1} << (shift - 1))) >> shift);
}

}  // namespace

std::string HumanBytes(std::int64_t bytes) {
  const std::string sign = bytes < 0 ? "-" : "";
  const std::uint64_t magnitude = Magnitude(bytes);
  if (magnitude < 1024) return sign + std::to_string(magnitude) + " B";
  std::size_t unit = 1;
  std::uint64_t tenths = Tenths(magnitude, unit);
  // 2^63 is 8.0 EiB, so the last unit always holds it.
  while (tenths >= 10240 && unit + 1 < kUnits.size()) tenths = Tenths(magnitude, ++unit);
  return sign + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + std::string(kUnits[unit]);
}

std::string HumanChange(std::int64_t change) {
  std::string text = change > 0 ? "+" : "";
  text.append(HumanBytes(change));
  return text;
}

std::string GroupedBytes(std::int64_t bytes) {
  const std::string digits = std::to_string(Magnitude(bytes));
  std::string grouped = bytes < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace dgmap
