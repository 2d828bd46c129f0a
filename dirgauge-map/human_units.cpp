#include "dirgauge-map/human_units.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace dgmap {

std::string HumanBytes(std::int64_t bytes) {
  constexpr std::array<std::string_view, 7> kUnits = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024 && bytes > -1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while ((value >= 1024 || value <= -1024) && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.1f ", value);
  return std::string(text) + std::string(kUnits[unit]);
}

}  // namespace dgmap
