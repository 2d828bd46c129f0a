// What changed between two reports, for a terminal and for other tools:
// the largest changes anywhere, and one record per directory of either
// report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/growth.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

// What is not counted, a line of column titles, then the `count` largest
// changes anywhere (changes.h), one line each: the change, the bytes before
// and after (a directory in both reports: of its own files; a new or gone
// one: its total), grown, shrunk, new or gone, and the host path. Rows of
// no change are left out.
void WriteGrowthTop(const DirTree& older, const DirTree& newer, const Growth& growth, std::size_t count, TextOut& out);

// What the history of many reports adds to the listing of its first and
// last: a line that names the period, after the one of what is not
// counted, and a column of the change per day (a change in, the rate out;
// none without one).
struct GrowthPeriod {
  std::string heading;
  std::function<std::optional<std::int64_t>(std::int64_t change)> per_day;
};
void WriteGrowthTop(const DirTree& older, const DirTree& newer, const Growth& growth, std::size_t count,
                    const GrowthPeriod& period, TextOut& out);

// One JSON object per line and directory of either report, the newer's in
// report order with each gone directory's subtree after the directory it
// was in: {"path":...,"host_path":...,"before":...,"after":...,"change":...,
// "state":...}. The paths are those of the report the directory is in;
// before is null for a new directory, after for a gone one; state is same,
// grown, shrunk, new or gone.
void WriteGrowthJsonLines(const DirTree& older, const DirTree& newer, const Growth& growth, TextOut& out);

// The same as comma-separated values: a header row
// "path,host_path,before,after,change,state", an empty cell for null.
void WriteGrowthCsv(const DirTree& older, const DirTree& newer, const Growth& growth, TextOut& out);

}  // namespace dgmap
