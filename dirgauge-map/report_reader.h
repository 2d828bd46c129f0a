// Reads a whole report: the header, the directory lines with the tree they
// describe, and how the report ends. Directories are handed to a sink one by
// one, parents before children, so nothing but the current path is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/line_source.h"
#include "dirgauge-map/report_line.h"
#include "report/report_format.h"

namespace dgmap {

struct ReportFacts {
  // Null: the report stops before its title.
  const dirgauge::report_format::EditionFormat* edition = nullptr;
  std::string base;  // header line 4 (empty when cut before it)
  bool base_known = false;
};

struct ReportEnd {
  bool complete = false;
  std::uint64_t line = 0;  // where an incomplete report stops
  std::string reason;      // why it is incomplete, for the page and standard error
  std::uint64_t directories = 0;
};

struct DirectoryEntry {
  std::uint32_t depth = 0;  // the root is 0
  std::string_view path;    // as printed
  std::string_view name;    // the path without its parent's path and `\` (the root: its path)
  std::int64_t bytes = 0;   // 0 or more
  PrintedShare rel;
  PrintedShare abs;
};

class DirectorySink {
 public:
  virtual ~DirectorySink() = default;
  virtual void Header(const ReportFacts& facts) = 0;
  // `entry` and its views are valid only during the call.
  virtual void Directory(const DirectoryEntry& entry) = 0;
};

// Reads the report from `source` into `sink`. Throws ReportError when the
// input is not a report; a report that stops early ends with
// `complete` false and what it holds up to there.
ReportEnd ReadReport(LineSource& source, DirectorySink& sink);

}  // namespace dgmap
