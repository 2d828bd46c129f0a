// The HTML page: one self-contained file with its style, script and data.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/growth.h"
#include "dirgauge-map/report_reader.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

struct LoadedReport {
  DirTree tree;
  ReportEnd end;
  std::string label;                     // the file name as given on the command line
  std::optional<std::int64_t> modified;  // the file's modification time, seconds since 1970 (UTC)
};

// Writes the page's data: one JSON object (see page.cpp on where it stands).
using PageDataBlock = std::function<void(TextOut&)>;

// The page with its style and script around the data `data` writes.
void WritePage(TextOut& out, const PageDataBlock& data);

// Parts of the data that every view has: a report's facts (the members of
// its object), and what the page says of every report ("texts", with the
// comma after it).
void WriteReportFacts(const LoadedReport& report, TextOut& out);
void WritePageTexts(TextOut& out);

// The shares of `tree`'s directories in the order `order` gives (kNone: a
// directory that has none, written as 0.00), each ",rel", ",abs" packed in
// hundredths with their sign, and ",relText", ",absText": those that do not
// fit, by their place in `order`.
void WriteShareColumns(const DirTree& tree, const std::vector<std::int32_t>& order, TextOut& out);

void WriteMapPage(const LoadedReport& report, TextOut& out);
void WriteGrowthPage(const LoadedReport& older, const LoadedReport& newer, const Growth& growth, TextOut& out);

}  // namespace dgmap
