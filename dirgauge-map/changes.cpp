/*
 * Lists where two reports differ, from a matching of their directories worked out beforehand. One
 * pass over the newer tree gives the rows, and the ranking sorts that same list.
 */
#include "dirgauge-map/changes.h"

#include <algorithm>

namespace dgmap {
namespace {

// Negates in unsigned arithmetic, as the lowest 64-bit value has no positive counterpart in the
// signed type.
std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

std::vector<Change> ChangesAnywhere(const DirTree& older, const DirTree& newer, const Growth& growth) {
  std::vector<Change> rows;
  if (newer.empty()) {
    if (!older.empty()) rows.push_back({ChangeKind::kGone, DirTree::kNone, 0, older.bytes(0), 0});
    return rows;
  }
  // This index only moves forward, so an entry out of that order would hold up all those behind
  // it.
  std::size_t gone = 0;  // growth.gone is in the newer report's order of parents
  for (std::size_t i = 0; i < newer.size(); ++i) {
    const std::int32_t match = growth.older[i];
    const std::int32_t parent = newer.parent(i);
    const auto index = static_cast<std::int32_t>(i);
    // An unmatched directory under an unmatched parent gets no row: its bytes are already in the
    // total of the topmost new one.
    if (match != DirTree::kNone) {
      rows.push_back({ChangeKind::kOwnFiles, index, match, older.own(static_cast<std::size_t>(match)), newer.own(i)});
    } else if (parent == DirTree::kNone || growth.older[static_cast<std::size_t>(parent)] != DirTree::kNone) {
      rows.push_back({ChangeKind::kNew, index, DirTree::kNone, 0, newer.bytes(i)});
    }
    for (; gone < growth.gone.size() && growth.gone[gone].parent == index; ++gone) {
      const std::int32_t was = growth.gone[gone].older;
      rows.push_back({ChangeKind::kGone, index, was, older.bytes(static_cast<std::size_t>(was)), 0});
    }
  }
  return rows;
}

std::vector<Change> LargestChanges(const DirTree& older, const DirTree& newer, const Growth& growth) {
  std::vector<Change> rows = ChangesAnywhere(older, newer, growth);
  // A loss of 400 ranks above a gain of 300.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Change& a, const Change& b) { return Magnitude(a.change()) > Magnitude(b.change()); });
  return rows;
}

}  // namespace dgmap
