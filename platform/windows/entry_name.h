// Room for an entry name and its NUL: a Windows name of up to 259 UTF-16
// units takes at most three bytes a unit as UTF-8.
#pragma once

#include <cstddef>

namespace dirgauge {

inline constexpr std::size_t kEntryNameBytes = 780;

}  // namespace dirgauge
