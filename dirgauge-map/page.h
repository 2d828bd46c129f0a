// The HTML page: one self-contained file with its style, script and data.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// Writes one more element of data into the page, after its own data block.
using PageDataBlock = std::function<void(TextOut&)>;

void WriteMapPage(const LoadedReport& report, TextOut& out, const PageDataBlock& more = nullptr);
void WriteGrowthPage(const LoadedReport& older, const LoadedReport& newer, const Growth& growth, TextOut& out);

}  // namespace dgmap
