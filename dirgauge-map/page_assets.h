// The page's fixed parts, built into the program from page/.
#pragma once

#include <string_view>

namespace dgmap {
extern const std::string_view kPageScript;
extern const std::string_view kPageStyle;
extern const std::string_view kPageBody;
}  // namespace dgmap
