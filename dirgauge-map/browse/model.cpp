/*
 * Joins one or two directory trees into places and rows the browser can walk. The constructors do
 * the work over whole trees once: comparing them, finding the stretches of the older one that are
 * gone, and listing the unusual names. Later calls look that up, with OlderMatch leading from a
 * place to its older counterpart. The trees are referred to, not copied.
 */
#include "dirgauge-map/browse/model.h"

#include <algorithm>
#include <limits>

namespace dgmap::browse {
namespace {

std::int64_t BytesOf(const DirTree& tree, std::size_t i, Measure measure) {
  return measure == Measure::Total ? tree.bytes(i) : tree.own(i);
}

bool ByParent(const GoneDirectory& a, const GoneDirectory& b) { return a.parent < b.parent; }

// Or-ing the bytes together leaves the high bit set if it was set in one of them, so a single test
// after the loop finds a byte beyond ASCII.
bool IsUnusual(std::string_view name) {
  unsigned char all = 0;
  bool separator = false;
  for (const char c : name) {
    all |= static_cast<unsigned char>(c);
    separator = separator || c == '/' || c == '\\';
  }
  return separator || all >= 0x80;
}

// The indexes come out ascending, which Search relies on for its binary search and for stepping
// through them alongside the tree.
std::vector<std::int32_t> FindUnusualNames(const DirTree& tree) {
  std::vector<std::int32_t> found;
  for (std::size_t i = 0; i < tree.size(); ++i)
    if (IsUnusual(tree.name(i))) found.push_back(static_cast<std::int32_t>(i));
  return found;
}

}  // namespace

Model::Model(const DirTree& only) : newer_(only), newer_unusual_(FindUnusualNames(only)) {}

Model::Model(const DirTree& older, const DirTree& newer)
    : older_(&older),
      newer_(newer),
      growth_(CompareTrees(older, newer)),

      newer_unusual_(FindUnusualNames(newer)),
      older_unusual_(FindUnusualNames(older)) {
  for (const GoneDirectory& gone : growth_.gone) {
    // What lies below a directory follows it directly at greater depths, so the run ends at the
    // first that is no deeper. With a gone directory at 5 and depths 2, 3, 4, 3, 2 from there,
    // `end` is 9.
    std::size_t end = static_cast<std::size_t>(gone.older) + 1;
    while (end < older.size() && older.depth(end) > older.depth(static_cast<std::size_t>(gone.older))) ++end;
    gone_runs_.push_back({gone.older, static_cast<std::int32_t>(end), gone.parent});
  }
  // Chain searches the runs by `begin` and needs them in this order.
  std::sort(gone_runs_.begin(), gone_runs_.end(), [](const GoneRun& a, const GoneRun& b) { return a.begin < b.begin; });
  // RowsOf looks up gone children with the same comparison. The stable sort keeps those of one
  // parent in the order they had.
  std::stable_sort(growth_.gone.begin(), growth_.gone.end(), ByParent);
}

std::int32_t Model::OlderMatch(Place place) const {
  if (place.gone) return place.index;
  if (older_ == nullptr) return DirTree::kNone;
  return growth_.older[static_cast<std::size_t>(place.index)];
}

std::vector<Row> Model::RowsOf(Place place) const {
  std::vector<Row> rows;
  const DirTree& tree = TreeOf(place);
  for (std::int32_t c = tree.first_child(static_cast<std::size_t>(place.index)); c != DirTree::kNone;
       c = tree.next_sibling(static_cast<std::size_t>(c)))
    rows.push_back({Place{c, place.gone}, RowKind::Directory});
  // Only a place in the newer tree needs gone children added; below a gone place, the walk above
  // has already listed them from the older tree.
  if (older_ != nullptr && !place.gone) {
    const GoneDirectory key{place.index, DirTree::kNone};
    const auto [from, to] = std::equal_range(growth_.gone.begin(), growth_.gone.end(), key, ByParent);
    for (auto gone = from; gone != to; ++gone) rows.push_back({Place{gone->older, true}, RowKind::Directory});
  }
  // This row is added even to a directory without subdirectories, so the result is not empty.
  rows.push_back({place, RowKind::OwnFiles});
  return rows;
}

std::int64_t Model::After(Row row, Measure measure) const {
  if (row.place.gone) return 0;
  const auto i = static_cast<std::size_t>(row.place.index);
  return row.kind == RowKind::OwnFiles ? newer_.own(i) : BytesOf(newer_, i, measure);
}

std::int64_t Model::Before(Row row, Measure measure) const {
  const std::int32_t match = OlderMatch(row.place);
  if (match == DirTree::kNone) return 0;
  const auto i = static_cast<std::size_t>(match);
  return row.kind == RowKind::OwnFiles ? older_->own(i) : BytesOf(*older_, i, measure);
}

// The order matters: gone and new are settled by presence alone, before sizes are compared, so a
// new directory of 0 bytes is still New and not Same.
Change Model::ChangeOf(Row row, Measure measure) const {
  if (older_ == nullptr) return Change::Same;
  if (row.place.gone) return Change::Gone;
  if (OlderMatch(row.place) == DirTree::kNone) return Change::New;
  const std::int64_t after = After(row, measure);
  const std::int64_t before = Before(row, measure);
  return after > before ? Change::Grown : after < before ? Change::Shrunk : Change::Same;
}

std::string_view Model::Name(Place place) const { return TreeOf(place).name(static_cast<std::size_t>(place.index)); }

std::vector<Place> Model::Chain(Place place) const {
  std::vector<Place> chain;
  if (place.gone) {
    // Up the older tree to the gone directory its run begins with, whose
    // parent is in both.
    const auto run = std::prev(std::upper_bound(gone_runs_.begin(), gone_runs_.end(), place.index,
                                                [](std::int32_t at, const GoneRun& r) { return at < r.begin; }));
    for (std::int32_t at = place.index; at != run->begin; at = older_->parent(static_cast<std::size_t>(at)))
      chain.push_back({at, true});
    chain.push_back({run->begin, true});
    place = Place{run->parent, false};
  }
  for (std::int32_t at = place.index; at != DirTree::kNone; at = newer_.parent(static_cast<std::size_t>(at)))
    chain.push_back({at, false});
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// With 100 directories in the newer tree, its index 8 gives 8 and a gone index 8 gives 108, so the
// two trees' numbers do not collide.
std::uint64_t Model::ReportOrder(Row row) const {
  if (row.kind == RowKind::OwnFiles) return std::numeric_limits<std::uint64_t>::max();
  const auto index = static_cast<std::uint64_t>(row.place.index);
  return row.place.gone ? newer_.size() + index : index;
}

}  // namespace dgmap::browse
