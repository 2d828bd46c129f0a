/*
 * Builds one fixture tree per limit case, runs the edition on it with the report going to a file,
 * and compares status and report with what the case expects. Complete runs are checked by their
 * number of lines, stopped runs by their exact bytes. The two callbacks keep the cases independent
 * of how a host names paths and starts the program.
 */
#include "tests/support/dos_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "dirgauge16/runtime_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"

namespace dirgauge::testing {

namespace {

// Makes the directories side by side, so the count grows while the depth stays at one level.
void Flat(const FixtureTree& tree, const std::string& relative, int children) {
  for (int child = 0; child < children; ++child) tree.Dir(relative + "/d" + std::to_string(child));
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts newline characters, so a last line without one is not counted.
std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void ExpectTheDosLimits(const std::function<std::string(const std::string& host_dir)>& typed_base,
                        const std::function<ProgramRun(const std::string& base, const RunOptions& options)>& run) {
  struct Case {
    const char* what;
    std::function<void(const FixtureTree&)> build;  // below "tree"
    std::string cwd;                                // empty: the tree
    int status;
    CodePlace place;
    std::size_t directories;  // reported by a complete run
  };
  // The base counts as a directory too: a chain of 25 below it gives 26, and 2,213 children give
  // 2,214.
  const Case cases[] = {
      {"25 levels", [](const FixtureTree& t) { t.Chain("tree", 25, "d"); }, "", 0, {}, 26},
      {"26 levels", [](const FixtureTree& t) { t.Chain("tree", 26, "d"); }, "", 202, place::kScanStackCheck, 0},
      {"2,214 directories", [](const FixtureTree& t) { Flat(t, "tree", 2213); }, "", 0, {}, 2214},
      {"2,215 directories", [](const FixtureTree& t) { Flat(t, "tree", 2214); }, "", 203, place::kNewNode, 0},
      {"a current drive of 0 bytes", [](const FixtureTree&) {}, "/proc", 200, place::kCapacityShare, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureTree tree;
    tree.Dir("tree");
    c.build(tree);
    const std::string base = typed_base(tree.Path("tree"));
    // The report lies beside "tree", not in it, so it never becomes part of what is scanned.
    const std::string out = tree.Path("report.txt");
    const ProgramRun ran = run(base, {.cwd = c.cwd.empty() ? tree.Path("tree") : c.cwd, .stdout_path = out});
    EXPECT_EQ(ran.status, c.status) << ran.err;
    const std::string written = ReadFile(out);
    if (c.status == 0) {
      EXPECT_EQ(CountLines(written), 8 + c.directories + 1);
      continue;
    }
    const std::string header = ReferenceHeader16(base);
    // The integer division rounds down to whole blocks: a header of 300 bytes would leave 256 in
    // the file, with the message straight after them.
    EXPECT_EQ(written, header.substr(0, header.size() / 128 * 128) + RunErrorMessage(c.status, c.place));
  }
}

}  // namespace dirgauge::testing
