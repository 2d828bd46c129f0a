// The keys, shown when asked for with `?`.
#pragma once

#include <vector>

#include "dirgauge-map/browse/screen_text.h"
#include "dirgauge-map/browse/view.h"

namespace dgmap::browse {

// The lines of the keys and of what the sizes do not count, for a screen
// `columns` wide.
std::vector<Line> HelpLines(const View& view, int columns);

}  // namespace dgmap::browse
