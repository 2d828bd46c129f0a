// What changed between two reports: their directories matched by path below
// their roots, so two runs started from different places (or the same tree
// reached through different paths) line up root to root.
#pragma once

#include <cstdint>
#include <vector>

#include "dirgauge-map/dir_tree.h"

namespace dgmap {

struct GoneDirectory {
  std::int32_t parent;  // the directory of the newer tree it was in
  std::int32_t older;   // its index in the older tree
};

struct Growth {
  // For each directory of the newer tree: its index in the older, or kNone (new).
  std::vector<std::int32_t> older;
  // Directories of the older tree whose parent is in both but which are
  // gone from the newer; the directories below a gone one are not listed.
  std::vector<GoneDirectory> gone;
};

// Matches the names below the roots byte for byte; siblings of one name
// (names that differ only in a byte the programs print as `?`) are paired in
// report order, the first with the first.
Growth CompareTrees(const DirTree& older, const DirTree& newer);

}  // namespace dgmap
