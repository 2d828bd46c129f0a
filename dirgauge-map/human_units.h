// Byte counts for people: 1023 B, 1.0 KiB, 4.2 GiB (powers of 1024).
#pragma once

#include <cstdint>
#include <string>

namespace dgmap {
std::string HumanBytes(std::int64_t bytes);
}
