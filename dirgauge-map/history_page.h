// The history's page. Until the page's script draws a history, it is the
// map of the newest report with the history's own data beside it.
#pragma once

#include "dirgauge-map/history.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

// The element that holds the history's data (its layout: history_page.cpp).
void WriteHistoryData(const History& history, TextOut& out);

void WriteHistoryPage(const History& history, TextOut& out);

}  // namespace dgmap
