/*
 * Keeps the open directories as a stack of levels, the last one on screen, and turns movements,
 * sort changes and searches into changes of that stack. The levels share one sort key and one
 * measure, so changing either sorts the whole stack again. A search stores its hits packed and
 * orders them only as far as they are visited; going to a hit rebuilds the stack from the root.
 * Fit must run after a move and before drawing, as nothing else here adjusts an existing level's
 * first row on screen.
 */
#include "dirgauge-map/browse/browser.h"

#include <algorithm>

#include "dirgauge-map/browse/search.h"

namespace dgmap::browse {

Browser::Browser(const Model& model) : model_(model), sort_key_(model.growth() ? SortKey::Change : SortKey::Size) {
  levels_.push_back(LevelOf(model_.root()));
}

Level Browser::LevelOf(Place place) const {
  Level level{place, model_.RowsOf(place)};
  SortRows(model_, measure_, sort_key_, level.rows);
  return level;
}

// Finds the row by value, since its index changes with the order; a row that is missing selects
// the first.
void Browser::Select(Level& level, Row row) {
  const auto found = std::find(level.rows.begin(), level.rows.end(), row);
  level.selected = found == level.rows.end() ? 0 : static_cast<std::size_t>(found - level.rows.begin());
}

void Browser::Move(std::ptrdiff_t rows) {
  Level& level = levels_.back();
  const auto last = static_cast<std::ptrdiff_t>(level.rows.size()) - 1;
  // Signed, so that a move past the top goes negative before it is clamped: from row 2, -5 gives
  // -3, then 0.
  const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(level.selected) + rows;
  level.selected = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(to, 0, last));
}

void Browser::MoveToFirst() { levels_.back().selected = 0; }

void Browser::MoveToLast() { levels_.back().selected = levels_.back().rows.size() - 1; }

bool Browser::Enter() {
  const Row row = selected();
  if (row.kind == RowKind::OwnFiles) return false;
  levels_.push_back(LevelOf(row.place));
  return true;
}

bool Browser::Leave() {
  if (levels_.size() == 1) return false;
  levels_.pop_back();
  return true;
}

void Browser::CycleSort() {
  sort_key_ = NextSortKey(sort_key_, model_.growth());
  Reorder();
}

void Browser::ToggleMeasure() {
  measure_ = measure_ == Measure::Total ? Measure::Own : Measure::Total;
  Reorder();
}

// Sorts every level again, each keeping the row it had selected.
void Browser::Reorder() {
  for (Level& level : levels_) {
    const Row kept = level.rows[level.selected];
    SortRows(model_, measure_, sort_key_, level.rows);
    Select(level, kept);
  }
}

std::uint64_t Browser::Rank(Place place) const {
  if (!model_.growth()) return static_cast<std::uint64_t>(model_.newer().bytes(static_cast<std::size_t>(place.index)));
  const Row row{place, RowKind::Directory};
  const std::int64_t after = model_.After(row, Measure::Total);
  const std::int64_t before = model_.Before(row, Measure::Total);
  // Subtracts the smaller from the larger: a loss of 300 bytes ranks like a gain of 300.
  return after >= before ? static_cast<std::uint64_t>(after - before) : static_cast<std::uint64_t>(before - after);
}

std::uint32_t Browser::Pack(Place place) {
  // The index must fit in 31 bits: 5 stays 5, or becomes 0x80000005 when gone.
  return static_cast<std::uint32_t>(place.index) | (place.gone ? std::uint32_t{1} << 31 : 0);
}

Place Browser::Unpack(std::uint32_t hit) {
  return Place{static_cast<std::int32_t>(hit & ~(std::uint32_t{1} << 31)), (hit >> 31) != 0};
}

// Puts the hits up to `hit` (and a good many more) in their order: the
// largest first, ties in report order. A batch is chosen as partial_sort
// would, a heap of the best so far at the front whose least is on top,
// but with the rank of that least kept: most hits then cost one rank and
// one comparison.
void Browser::RankHitsUpTo(std::size_t hit) {
  constexpr std::size_t kAtOnce = 512;
  if (hit < ranked_) return;
  const auto higher = [&](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t rank_a = Rank(Unpack(a));
    const std::uint64_t rank_b = Rank(Unpack(b));
    return rank_a != rank_b ? rank_a > rank_b : a < b;
  };
  const auto from = hits_.begin() + static_cast<std::ptrdiff_t>(ranked_);
  // Stepping back from the first of 2000 hits asks for hit 1999 with 512 ranked; batches would be
  // wasted, so the rest is sorted at once.
  if (hit >= ranked_ + kAtOnce || hits_.size() - ranked_ <= kAtOnce) {  // all the rest, then
    std::sort(from, hits_.end(), higher);
    ranked_ = hits_.size();
    return;
  }
  const auto batch_end = from + kAtOnce;
  std::make_heap(from, batch_end, higher);
  std::uint64_t least = Rank(Unpack(*from));
  for (auto at = batch_end; at != hits_.end(); ++at) {
    const std::uint64_t rank = Rank(Unpack(*at));
    if (rank < least || (rank == least && *at > *from)) continue;
    std::pop_heap(from, batch_end, higher);
    // Swapping keeps the displaced hit in the unranked tail for a later batch.
    std::iter_swap(batch_end - 1, at);
    std::push_heap(from, batch_end, higher);
    least = Rank(Unpack(*from));
  }
  std::sort_heap(from, batch_end, higher);
  ranked_ += kAtOnce;
}

std::size_t Browser::Search(std::string_view text) {
  hits_.clear();
  hits_.shrink_to_fit();
  FindPaths(model_, text, [&](Place place) { hits_.push_back(Pack(place)); });
  // Must precede the ranking, which returns early for a hit below the old count.
  ranked_ = 0;
  hit_ = 0;
  if (!hits_.empty()) {
    RankHitsUpTo(0);
    GoTo(Unpack(hits_[0]));
  }
  return hits_.size();
}

bool Browser::StepHit(int step) {
  if (hits_.empty()) return false;
  const std::size_t count = hits_.size();
  // Adding count first keeps the unsigned value from wrapping: hit 0 of 5 steps back to 4.
  hit_ = step > 0 ? (hit_ + 1) % count : (hit_ + count - 1) % count;
  RankHitsUpTo(hit_);
  GoTo(Unpack(hits_[hit_]));
  return true;
}

void Browser::GoTo(Place place) {
  const std::vector<Place> chain = model_.Chain(place);
  levels_.clear();
  // Stops before the last place, which becomes the selected row of its parent's level.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    levels_.push_back(LevelOf(chain[i]));
    Select(levels_.back(), Row{chain[i + 1], RowKind::Directory});
  }
  if (levels_.empty()) levels_.push_back(LevelOf(chain.back()));  // the root itself
}

void Browser::Fit(std::size_t visible) {
  Level& level = levels_.back();
  if (visible == 0) return;
  if (level.selected < level.top) level.top = level.selected;
  // With row 30 selected and 20 visible, top becomes 11, showing rows 11 to 30.
  if (level.selected >= level.top + visible) level.top = level.selected + 1 - visible;
  // No blank rows at the end while there are rows above to fill them.
  level.top = std::min(level.top, level.rows.size() > visible ? level.rows.size() - visible : 0);
}

}  // namespace dgmap::browse
