/*
 * Judges the base by entry 0, once the tree has one.
 */
#include "dirgauge-map/not_counted.h"

namespace dgmap {

bool BaseLooksEmpty(const DirTree& tree) {
  return !tree.empty() && tree.bytes(0) == 0 && tree.first_child(0) == DirTree::kNone;
}

}  // namespace dgmap
