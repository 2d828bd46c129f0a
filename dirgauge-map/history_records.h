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
// {"path":...,"host_path":...,"before":...,"after":...,"change":...,"state":...,"per_day":...,
// "bytes":[...]}; path is the report's, host_path the host's form of it
// (host_path.h). before and after are the bytes in the first and the last report (null
// where it has no such directory), bytes those in each report in the order
// given. state is same, grown or shrunk (in the first and the last), new
// (only in the last), gone (only in the first) or between (in neither, but
// in one in between).
void WriteHistoryJson(const History& history, TextOut& out);

// The same as comma-separated values: a header row
// "path,host_path,before,after,change,state,per_day" and a column for each
// report, named by its time (its file's name where it has none), holding
// its bytes; an empty cell for null.
void WriteHistoryCsv(const History& history, TextOut& out);

// What is not counted, a line that names the period, column titles, then
// the `count` largest changes anywhere between the first report and the
// last (changes.h), one line each, with the change per day.
void WriteHistoryTop(const History& history, std::size_t count, TextOut& out);

// How a report is named in the listings: its time, else its file's name.
std::string ReportLabel(const HistoryReport& report);

// `seconds` since 1970 as UTC in ISO 8601: 2026-01-02T19:01:07Z.
std::string UtcTime(std::int64_t seconds);

// The change per day over the period from the first report to the last, by
// their modification times, rounded to whole bytes; none when either has no
// time or they are less than a second apart.
std::optional<std::int64_t> PerDay(const History& history, std::int64_t change);

}  // namespace dgmap
