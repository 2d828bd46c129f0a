// Where the user is and what the keys do to it: the directories from the
// root down to the one shown, each with its rows in the chosen order and
// the row selected in it. Going up returns to the row one came from.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "dirgauge-map/browse/model.h"
#include "dirgauge-map/browse/sorting.h"

namespace dgmap::browse {

struct Level {
  Place place;
  std::vector<Row> rows;  // never empty: the own files are a row
  std::size_t selected = 0;
  std::size_t top = 0;  // the first row on screen
};

class Browser {
 public:
  explicit Browser(const Model& model);

  const Model& model() const { return model_; }
  const Level& current() const { return levels_.back(); }
  Row selected() const { return current().rows[current().selected]; }
  bool at_root() const { return levels_.size() == 1; }
  SortKey sort_key() const { return sort_key_; }
  Measure measure() const { return measure_; }

  // Moves the selection by `rows` (negative: up), stopping at either end.
  void Move(std::ptrdiff_t rows);
  void MoveToFirst();
  void MoveToLast();
  // Into the selected directory; false when the selection is the own files.
  bool Enter();
  // Back to the directory above; false at the root.
  bool Leave();
  void CycleSort();
  void ToggleMeasure();

  // Looks for `text` in the paths (see FindPaths) and goes to the first
  // hit, the largest; the number of hits. The hits are ranked as far as
  // they are visited: a text that every directory holds costs no sort of
  // a million.
  std::size_t Search(std::string_view text);
  // To the next hit (`step` 1) or the one before (-1), round the ends:
  // the directory holding it, with the hit selected. False without hits.
  bool StepHit(int step);
  std::size_t hit_count() const { return hits_.size(); }
  std::size_t hit_number() const { return hit_ + 1; }

  // Scrolls the directory shown so that its selected row is among the
  // `visible` rows on screen.
  void Fit(std::size_t visible);

  // The bytes by which hits and the first order are ranked: the total, or
  // with two reports the size of its change.
  std::uint64_t Rank(Place place) const;

 private:
  // A hit as four bytes: the index, and the top bit for gone (so that the
  // newer's come first in report order).
  static std::uint32_t Pack(Place place);
  static Place Unpack(std::uint32_t hit);
  void RankHitsUpTo(std::size_t hit);
  Level LevelOf(Place place) const;
  void Select(Level& level, Row row);
  void Reorder();
  void GoTo(Place place);

  const Model& model_;
  SortKey sort_key_;
  Measure measure_ = Measure::Total;
  std::vector<Level> levels_;
  std::vector<std::uint32_t> hits_;
  std::size_t ranked_ = 0;  // hits_ before it are in their order, those after rank no higher
  std::size_t hit_ = 0;
};

}  // namespace dgmap::browse
