// The history's page: the treemap of the newest report coloured by the
// change over the whole period, each directory's bytes in every report,
// and the largest changes anywhere.
#pragma once

#include "dirgauge-map/history.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

void WriteHistoryPage(const History& history, TextOut& out);

}  // namespace dgmap
