// Room for an entry name and its NUL: a POSIX host's names take at most
// 255 bytes.
#pragma once

#include <cstddef>

namespace dirgauge {

inline constexpr std::size_t kEntryNameBytes = 256;

}  // namespace dirgauge
