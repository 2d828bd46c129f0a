// The HTML page: one self-contained file with its style, script and data.
#pragma once

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/growth.h"
#include "dirgauge-map/report_reader.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

struct LoadedReport {
  DirTree tree;
  ReportEnd end;
  std::string label;  // the file name as given on the command line
};

void WriteMapPage(const LoadedReport& report, TextOut& out);
void WriteGrowthPage(const LoadedReport& older, const LoadedReport& newer, const Growth& growth, TextOut& out);

}  // namespace dgmap
