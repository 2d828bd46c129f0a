// The sizes of a report's directories for a monitoring system: the text
// exposition format that node_exporter's textfile collector reads (and
// Prometheus itself), one gauge a directory.
#pragma once

#include <cstdint>

#include "dirgauge-map/page.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

inline constexpr std::uint32_t kDefaultMetricsDepth = 2;

// node_directory_size_bytes{directory="PATH"} for the base and every
// directory down to `depth` levels below it, in report order, and
// dirgauge_report_complete{base="PATH"} (1, or 0 for a report that stops
// early; the base names it, so that the files of several bases can stand
// side by side in the collector's folder). PATH is
// the directory's path on the report's host, as valid UTF-8, with `\`, `"`
// and line feeds escaped as the format says. Directories that come out
// with one path (siblings whose names differ only in a byte the programs
// print as `?`) are one series, their bytes added up, since a second series
// of one name would make the collector drop the whole file.
void WriteMetrics(const LoadedReport& report, std::uint32_t depth, TextOut& out);

}  // namespace dgmap
