// What the host tests demand of a run's report, for trees that hold still
// and for trees whose names or order the test does not predict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/report_lines.h"
#include "tests/support/run_program.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {

// The lines of a run that ended normally (status 0, nothing on standard
// error) and wrote a whole, well-formed report; failures are reported to
// the running test.
std::vector<ReportLine> WholeReport(const Edition& edition, const ProgramRun& run);

std::string UpperCase(std::string text);

// One "depth size path" line per directory, parents first: the part of a
// report that does not depend on how an edition prints its shares. Without
// `with_paths` only depths and sizes, for trees whose 8.3 aliases the test
// does not predict.
std::string OutlineOf(const WalkedDir& tree, const std::string& base, const Edition& edition, bool with_paths,
                      std::size_t first_depth = 0);
std::string OutlineOf(const std::vector<ReportLine>& lines, bool with_paths);

// Every name dirgauge16 shows below the base is a valid 8.3 name, and no two
// children of one directory show the same.
void ExpectDistinctShortNames(const std::vector<ReportLine>& lines);

// The report of a tree that holds still: dirgauge byte for byte as the
// reference has it; dirgauge16 with the same directories, depths and totals,
// and with the test's own names upper-cased when `plain_names` (else with
// aliases that are valid and distinct). `host` is also the run's working
// directory (RunIn on the tree's top), whose drive the shares are of.
void ExpectReportOf(const Edition& edition, const ProgramRun& run, const std::string& host, bool plain_names);

// Runs the edition on `base` with the tree's top as working directory.
ProgramRun RunIn(const Edition& edition, const FixtureTree& tree, const std::string& base, RunOptions options = {});

// Throws with `what` and the host's reason unless `ok`.
void Check(bool ok, const std::string& what);

// A file of `size` bytes at `path` below the open directory `dir`.
bool WriteFileAt(int dir, const std::string& path, std::size_t size);

}  // namespace dirgauge::testing
