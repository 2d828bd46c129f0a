// Small reports for the browser's tests, read with the map's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dirgauge-map/dir_tree.h"

namespace dgmap::testing {

// One directory line of a report: its depth below the base, its total and
// its name (the base's name is the base).
struct TreeLine {
  int depth;
  std::int64_t bytes;
  std::string name;
};

// A report of the 32-bit edition of `base` with `lines`, read into a tree.
DirTree ReportTree(const std::string& base, const std::vector<TreeLine>& lines);

}  // namespace dgmap::testing
