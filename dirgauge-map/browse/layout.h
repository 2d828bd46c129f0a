// What goes where on the screen: the header, the column heading, the rows
// of the directory shown and the status line (or the keys, asked for). It
// knows nothing of the terminal, so it is the same at any size and tested
// without one.
#pragma once

#include <cstddef>
#include <vector>

#include "dirgauge-map/browse/screen_text.h"
#include "dirgauge-map/browse/view.h"

namespace dgmap::browse {

// The rows of the directory that fit on a screen of `rows` lines.
std::size_t VisibleRows(const View& view, int rows, int columns);

// The screen: `rows` lines of at most `columns` columns each. The browser
// must have been fitted to VisibleRows first.
std::vector<Line> LayOut(const View& view, int rows, int columns);

}  // namespace dgmap::browse
