// What a report leaves out, said the same way wherever the map shows sizes
// (the page, --top, the terminal views), and the sign of a base that was
// never read.
#pragma once

#include <string_view>

#include "dirgauge-map/dir_tree.h"

namespace dgmap {

// One line, for every view that shows sizes.
inline constexpr std::string_view kNotCounted =
    "Sizes are apparent sizes (bytes of data, not of disk blocks); directories whose names begin with a dot are not "
    "entered, and their bytes count nowhere.";

// Both programs report a base that does not exist, or cannot be read, as
// one directory of 0 bytes and end normally: a mistyped base in a weekly
// job would otherwise collect empty reports for ever.
inline constexpr std::string_view kBaseLooksEmpty = "the base may not exist or may not be readable";

// Whether the report's base holds 0 bytes and no subdirectory (a tree cut
// before its base's line is not: nothing of it is known).
bool BaseLooksEmpty(const DirTree& tree);

}  // namespace dgmap
