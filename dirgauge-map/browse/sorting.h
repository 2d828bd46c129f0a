// The orders of a directory's rows.
#pragma once

#include <string_view>
#include <vector>

#include "dirgauge-map/browse/model.h"

namespace dgmap::browse {

// Size: the largest first. Name: by name, ASCII letters of either case
// alike, the directory's own files first. Change (two reports): the
// largest change first, whichever way it went. Ties keep report order.
enum class SortKey { Size, Name, Change };

// The next order `s` moves to; Change only with two reports.
SortKey NextSortKey(SortKey key, bool growth);
std::string_view SortKeyName(SortKey key);

void SortRows(const Model& model, Measure measure, SortKey key, std::vector<Row>& rows);

}  // namespace dgmap::browse
