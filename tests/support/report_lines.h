// Reads a report back into its lines, for tests whose tree is not stable
// enough to predict the report byte for byte: what can still be demanded is
// that the report is whole and every line is one well-formed line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_format.h"

namespace dirgauge::testing {

struct ReportLine {
  std::int64_t size = 0;
  std::string rel;  // the share as printed, without "%" ("0.00", "100.00")
  std::string abs;
  std::size_t depth = 0;  // 0 for the base directory
  std::string path;
};

struct ReadReport {
  std::vector<ReportLine> lines;
  std::string fault;  // empty when the report is well-formed; else the first fault found
};

// Splits `text` into an 8-line header, report lines and the edition's rule
// as the last line. Every line must end in CR LF and hold no other byte
// below 32 and no 127; every report line must read "size rel% abs%
// <2 x (depth + 1) blanks> path", followed by what the edition writes after
// a path; the first line must be the base, each other line at most one
// level below the one before it, and its path must begin with its parent's
// path and a backslash.
ReadReport ReadReportLines(const std::string& text, const report_format::EditionFormat& edition);

// Empty when the texts are equal; else the number of the first line (CR LF
// or LF ended) where they part and both versions of it, escaped and cut
// short. For reports of megabytes, whose full diff no one could read.
std::string FirstDifference(const std::string& expected, const std::string& actual);

}  // namespace dirgauge::testing
