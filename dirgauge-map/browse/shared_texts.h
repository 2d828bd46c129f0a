// The texts the browser shows as the page and --top show them: exact byte
// counts, host paths and what a report does not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dirgauge-map/dir_tree.h"

namespace dgmap::browse {

// A byte count exact, as people read it.
std::string ExactBytes(std::int64_t bytes);

// Directory `i` as its host names it, and the separator between the names.
std::string HostPathOf(const DirTree& tree, std::size_t i);
char HostSeparator(const DirTree& tree);

// The one line on what no report counts; empty where there is none to show.
std::string_view NotCountedText();

}  // namespace dgmap::browse
