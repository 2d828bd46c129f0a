// One run of the report: the edition it is made with, the capacity its
// shares of the drive are taken of, the indentation of the line being
// written and the path of the directory being scanned. The scan and the
// writer are handed the run and keep nothing anywhere else, so that runs in
// one process never meet.
#pragma once

#include <cstdint>

#include "report/edition.h"
#include "report/search_path.h"

namespace dirgauge {

template <Edition E>
struct ReportRun {
  ReportRun(E& edition_of_run, std::int64_t capacity) : edition(edition_of_run), dSize(capacity) {}
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  E& edition;
  // Capacity of the current drive in bytes.
  std::int64_t dSize;
  // Blanks written before the path of the line being written.
  std::int32_t LeftIns = 0;
  // The scan's own: the text of the directory it is in.
  SearchPath search_path;
};

}  // namespace dirgauge
