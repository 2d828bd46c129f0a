// Byte counts for people. One rule for every place a person reads a size
// (the page, --top, the terminal views): powers of 1024, B below 1024
// bytes, otherwise one decimal in the smallest unit that keeps the rounded
// value below 1024.0.
#pragma once

#include <cstdint>
#include <string>

namespace dgmap {

// "0 B", "1023 B", "1.0 KiB", "1.3 KiB" (1280 bytes), "1.0 MiB" (1,048,575
// bytes), up to EiB. The decimal is worked out from the integer exactly and
// rounded half away from zero; a negative count is "-" and its magnitude's
// text, INT64_MIN included.
std::string HumanBytes(std::int64_t bytes);

// A change of size: HumanBytes with "+" before a growth ("+1.3 KiB");
// "0 B" and a shrink ("-1.3 KiB") as HumanBytes has them.
std::string HumanChange(std::int64_t change);

// The exact count grouped in threes for a person to read:
// "9,223,372,036,854,775,807", "-1,024", "0".
std::string GroupedBytes(std::int64_t bytes);

}  // namespace dgmap
