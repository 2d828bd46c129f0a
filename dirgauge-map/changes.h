// The largest changes anywhere between two reports. A change shows once, at
// the directory that holds it, never again at each of its ancestors: a new
// log two levels down comes first, not its parent's net growth.
#pragma once

#include <cstdint>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/growth.h"

namespace dgmap {

enum class ChangeKind {
  kOwnFiles,  // a directory in both reports: the change of its own files
  kNew,       // a directory only in the newer whose parent is in both: its whole total
  kGone,      // one only in the older whose parent is in both: its whole total, gone
};

struct Change {
  ChangeKind kind;
  // The directory in the newer tree; for a gone one, the directory of the
  // newer tree it was in (kNone when the newer report holds nothing).
  std::int32_t newer;
  // The directory in the older tree; kNone for a new one.
  std::int32_t older;
  // Own bytes before and after (kOwnFiles); 0 and the total (kNew); the
  // total and 0 (kGone).
  std::int64_t before;
  std::int64_t after;

  std::int64_t change() const { return after - before; }
};

// Every place a change can be held, one row each, in report order (that of
// the newer report; a gone directory just after the directory it was in):
// each directory in both reports, and the topmost of each new or gone
// subtree (the directories below those give no row of their own). The rows
// add up to the change of the base's total. A base that is only in one of
// the reports is a new or a gone row itself.
std::vector<Change> ChangesAnywhere(const DirTree& older, const DirTree& newer, const Growth& growth);

// The same rows ordered by the size of the change, larger first, ties in
// report order.
std::vector<Change> LargestChanges(const DirTree& older, const DirTree& newer, const Growth& growth);

}  // namespace dgmap
