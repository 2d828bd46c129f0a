// The history as records and as a listing for the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dirgauge-map/history.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

// One JSON object per line and directory of any of the reports, in the
// order of History::tree():
// {"path":...,"before":...,"after":...,"change":...,"state":...,"per_day":...,"bytes":[...]}
// before and after are the bytes in the first and the last report (null
// where it has no such directory), bytes those in each report in the order
// given. state is same, grown or shrunk (in the first and the last), new
// (only in the last), gone (only in the first) or between (in neither, but
// in one in between).
void WriteHistoryJson(const History& history, TextOut& out);

// `seconds` since 1970 as UTC in ISO 8601: 2026-01-02T19:01:07Z.
std::string UtcTime(std::int64_t seconds);

// The change per day over the period from the first report to the last, by
// their modification times, rounded to whole bytes; none when either has no
// time or they are less than a second apart.
std::optional<std::int64_t> PerDay(const History& history, std::int64_t change);

}  // namespace dgmap
