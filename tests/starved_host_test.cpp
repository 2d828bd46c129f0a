// Both programs on a host that grants little: few descriptors or none, no
// threads, little memory, a worker's open failing late. Each run ends with
// the same report as on a generous host, or with the edition's documented
// stop; never with a hang, a signal or a short report under status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/report_checks.h"
#include "tests/support/report_lines.h"
#include "tests/support/run_program.h"
#include "tests/support/run_user.h"
#include "tests/support/sanitized.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {
namespace {

// Descriptors the scan needs at the least to read a directory: the Linux
// reader reads through the one it opened; the portable one, through
// readdir, needs a second.
#ifdef DIRGAUGE_READS_WITH_A_SECOND_DESCRIPTOR
constexpr long kDescriptorsToRead = 2;
#else
constexpr long kDescriptorsToRead = 1;
#endif

// Long enough that a hang is one and not a slow machine.
constexpr unsigned kPatience = 60;

// Several levels of fan-out, a chain deeper than a handful of descriptors (and within the DOS edition's 25 levels),
// a directory whose statx calls are shared out, a hard link and a skipped
// dot-directory. Readable by every user, for the runs without privileges.
void BuildTree(const FixtureTree& tree) {
  chmod(tree.Root().c_str(), 0755);
  for (int top = 0; top < 6; ++top) {
    const std::string dir = "top" + std::to_string(top);
    tree.Dir(dir);
    tree.File(dir + "/f", 100 + top);
    for (int sub = 0; sub < 3; ++sub) {
      const std::string child = dir + "/sub" + std::to_string(sub);
      tree.Dir(child);
      tree.File(child + "/g", 10 * sub + top);
      tree.Dir(child + "/leaf");
      tree.File(child + "/leaf/h", 7);
    }
  }
  tree.Dir("top2/sub1/leaf/slowpoke");
  tree.File("top2/sub1/leaf/slowpoke/s", 12345);
  tree.Dir(".dotdir");
  tree.File(".dotdir/x", 1000);
  tree.File("shared", 4096);
  tree.HardLink("shared", "top4/shared-again");
  tree.Chain("top5", 20, "deep");
  tree.Dir("big");
  for (int i = 0; i < 600; ++i) tree.File("big/file" + std::to_string(i), i);
}

RunOptions WithShim(std::vector<std::string> settings) {
  settings.push_back("LD_PRELOAD=" STARVE_SHIM_PATH);
  // The sanitizers' runtime would refuse to come after the shim.
  settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return {.time_limit = kPatience, .environment = settings};
}

class StarvedHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildTree(tree_);
    for (const Edition& edition : Editions()) {
      const ProgramRun run = RunProgram(edition.program, {tree_.Root()});
      ASSERT_EQ(run.status, 0) << edition.name << ": " << run.out << run.err;
      generous_.push_back(run.out);
    }
  }

  // Runs every edition under `options` and checks that each stopped for
  // want of descriptors, as it documents.
  void ExpectTheDescriptorStop(const RunOptions& options) const {
    const ProgramRun run32 = RunProgram(DIRGAUGE_PATH, {tree_.Root()}, options);
    EXPECT_EQ(run32.signal, 0);
    EXPECT_EQ(run32.status, 1);
    EXPECT_EQ(run32.err, "\r\nToo many open files!\r\n");
    const ProgramRun run16 = RunProgram(DIRGAUGE16_PATH, {tree_.Root()}, options);
    EXPECT_EQ(run16.signal, 0);
    EXPECT_EQ(run16.status, 4);
    EXPECT_TRUE(run16.out.ends_with("Runtime error 004 at 0000:0049.\r\n")) << run16.out;
  }

  // Runs every edition under `options` and checks that each gave its
  // generous report.
  void ExpectTheWholeReport(const RunOptions& options) {
    const std::vector<Edition> editions = Editions();
    for (std::size_t i = 0; i < editions.size(); ++i) {
      SCOPED_TRACE(editions[i].name);
      const ProgramRun run = RunProgram(editions[i].program, {tree_.Root()}, options);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(FirstDifference(generous_[i], run.out), "");
    }
  }

  FixtureTree tree_;
  std::vector<std::string> generous_;  // the report of each edition on a generous host
};

TEST_F(StarvedHostTest, TheGenerousReportIsTheReferenceReport) {
  const std::string lines = ReferenceLines32(tree_.Root(), tree_.Root(), CapacityOf("."));
  EXPECT_EQ(generous_[0], ReferenceHeader32(tree_.Root()) + lines + ReferenceRule32());
}

// The descriptors a reader needs to spare are enough: the scan reads one
// directory at a time. With fewer, the run stops as documented.
TEST_F(StarvedHostTest, FewDescriptorsStillGiveTheWholeReport) {
  const struct {
    const char* what;
    long limit;
    int inherited;  // descriptors open besides the standard three
  } cases[] = {
      {"ulimit -n 4: one descriptor to spare", 4, 0},
      {"ulimit -n 5: two to spare", 5, 0},
      {"ulimit -n 12 with seven inherited: two to spare", 12, 7},
      {"ulimit -n 11 with seven inherited: one to spare", 11, 7},
      {"ulimit -n 24", 24, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long spare = c.limit - 3 - c.inherited;
    // The sanitizers' runtime checks memory through a pipe of its own, and
    // takes a lack of descriptors for bad memory.
    if (kSanitized && spare < 3) {
      std::cout << "skipped under the sanitizers: " << c.what << "\n";
      continue;
    }
    const RunOptions options{
        .open_files_limit = c.limit, .time_limit = kPatience, .inherited_descriptors = c.inherited};
    if (spare < kDescriptorsToRead) {
      ExpectTheDescriptorStop(options);
    } else {
      ExpectTheWholeReport(options);
    }
  }
}

// Not one descriptor for a directory: the documented stop, never a report
// with directories missing.
TEST_F(StarvedHostTest, NoDescriptorAtAllStopsTheRun) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  for (const char* left : {"0", "3", "30"}) {
    SCOPED_TRACE(std::string("directories opened before the host refuses: ") + left);
    ExpectTheDescriptorStop(WithShim({std::string("DG_SHIM_DIRECTORIES_LEFT=") + left}));
  }
}

// A worker's open that fails late with EMFILE gives the directory back; the
// scan, perhaps already waiting for it, reads it itself.
TEST_F(StarvedHostTest, ADirectoryAWorkerGaveBackIsReadByTheScan) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ExpectTheWholeReport(WithShim({std::string("DG_SHIM_SLOW_EMFILE=slowpoke")}));
  }
}

// Workers may read every subdirectory of the base before the scan has gone
// on from handing them over. The base must keep its descriptor all the
// same: once descriptors run out, the scan reads on from there through the
// working directory, and without it every directory left would pass for
// one that cannot be read.
TEST(WorkersFirstTest, TheBaseKeepsItsDescriptorForTheScanWhenWorkersReadAllBelowIt) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  tree.Dir("a");
  tree.File("a/f", 10);
  tree.Dir("b");
  tree.File("b/f", 20);
  tree.Dir("b/c");
  tree.File("b/c/f", 4000);
  const RunOptions held{.time_limit = kPatience,
                        .environment = {"LD_PRELOAD=" WORKERS_FIRST_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
                                        "DG_SHIM_WORKERS_READ=a:b", "DG_SHIM_EMFILE_BELOW=c"}};
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun generous = RunProgram(edition.program, {tree.Root()});
    ASSERT_EQ(generous.status, 0) << generous.err;
    const ProgramRun run = RunProgram(edition.program, {tree.Root()}, held);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FirstDifference(generous.out, run.out), "");
  }
}

TEST_F(StarvedHostTest, AHostThatGrantsNoThreadGivesTheSameReport) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation << "; " << kProcessLimitUnderEmulation;
  {
    SCOPED_TRACE("pthread_create fails");
    ExpectTheWholeReport(WithShim({std::string("DG_SHIM_NO_THREADS=1")}));
  }
  if (UserWhoCannotRead(tree_.Root()) == RunUser::kUnavailable) {
    GTEST_SKIP() << "prlimit --nproc=1: running as root, but uid 65534 cannot reach " << tree_.Root();
  }
  {
    // Root's own limit is not enforced: the run drops to another user.
    SCOPED_TRACE("prlimit --nproc=1");
    // The leak check at exit runs in a thread of its own.
    const std::vector<std::string> no_leak_check = {"ASAN_OPTIONS=detect_leaks=0"};
    ExpectTheWholeReport({.drop_privileges = geteuid() == 0,
                          .time_limit = kPatience,
                          .process_limit = 1,
                          .environment = kSanitized ? no_leak_check : std::vector<std::string>{}});
  }
}

// A directory moved while the scan is below it: "b" of the top directory
// the scan enters first goes up to the base while the scan opens "b\\c1".
// The scan's place inside the moved part still leads to the rest of it, but
// ".." of "b" is no longer the top directory: the way back to its "a2" and
// to the other top directories must not depend on it. Nothing is lost: the
// report is the one of the tree as the scan first found it.
TEST(StarvedWalkTest, ADirectoryMovedUnderTheScanLosesNothingElse) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  tree.File("f", 1000);
  for (const std::string top : {"a", "y", "z"}) {
    for (const std::string dir : {"", "/b", "/b/c1", "/b/c1/d", "/b/c2", "/b/c3", "/a2"}) {
      tree.Dir(top + dir);
      tree.File(top + dir + "/f", 1000);
    }
  }
  const std::vector<std::string> listed = ListedNames(tree.Root());
  const auto first_top =
      std::find_if(listed.begin(), listed.end(), [](const std::string& name) { return name != "f"; });
  ASSERT_NE(first_top, listed.end());
  const std::string from = tree.Path(*first_top + "/b");
  const std::string to = tree.Path("moved");
  const std::vector<Edition> editions = Editions();
  std::vector<std::string> unmoved;
  for (const Edition& edition : editions) unmoved.push_back(RunProgram(edition.program, {tree.Root()}).out);
  for (const long limit : {4L, 5L, 6L, 7L}) {
    const long spare = limit - 3;
    if ((kSanitized && spare < 3) || spare < kDescriptorsToRead) continue;  // as in the table above
    for (std::size_t i = 0; i < editions.size(); ++i) {
      SCOPED_TRACE(editions[i].name + " under ulimit -n " + std::to_string(limit));
      RunOptions options = WithShim({"DG_SHIM_CHANGE_AT=c1", "DG_SHIM_MOVE_FROM=" + from, "DG_SHIM_MOVE_TO=" + to});
      options.open_files_limit = limit;
      options.inherited_descriptors = 0;
      const ProgramRun run = RunProgram(editions[i].program, {tree.Root()}, options);
      ASSERT_EQ(std::rename(to.c_str(), from.c_str()), 0) << "the move did not happen";
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(FirstDifference(unmoved[i], run.out), "") << run.out;
    }
  }
}

// The same move, and the top directory the scan would enter last moved out
// of the base at that moment: that one cannot be reached any more and is an
// empty directory in the report, with nothing below it; every other line
// keeps its bytes, and the base lacks only what the lost one held.
TEST(StarvedWalkTest, OnlyADirectoryMovedOutOfReachIsLost) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  FixtureTree elsewhere;
  chmod(tree.Root().c_str(), 0755);
  for (const std::string top : {"a", "y", "z"}) {
    for (const std::string dir : {"", "/b", "/b/c1", "/b/c1/d", "/b/c2", "/a2", "/a2/e"}) {
      tree.Dir(top + dir);
      tree.File(top + dir + "/f", 1000);
    }
  }
  std::vector<std::string> tops = ListedNames(tree.Root());
  ASSERT_EQ(tops.size(), 3U);
  const std::string from = tree.Path(tops.front() + "/b");
  const std::string to = tree.Path("moved");
  const std::string lost = tree.Path(tops.back());
  const std::string lost_to = elsewhere.Path("lost");
  constexpr long kLimit = 6;  // too few for the path down to "d"
  const std::vector<Edition> editions = Editions();
  for (const Edition& edition : editions) {
    SCOPED_TRACE(edition.name);
    const ReadReport unmoved = ReadReportLines(RunProgram(edition.program, {tree.Root()}).out, *edition.format);
    ASSERT_EQ(unmoved.fault, "");
    RunOptions options = WithShim({"DG_SHIM_CHANGE_AT=c1", "DG_SHIM_MOVE_FROM=" + lost, "DG_SHIM_MOVE_TO=" + lost_to});
    options.environment.push_back("DG_SHIM_MOVE_AGAIN_FROM=" + from);
    options.environment.push_back("DG_SHIM_MOVE_AGAIN_TO=" + to);
    options.open_files_limit = kLimit;
    options.inherited_descriptors = 0;
    const ProgramRun run = RunProgram(edition.program, {tree.Root()}, options);
    ASSERT_EQ(std::rename(lost_to.c_str(), lost.c_str()), 0) << "the move did not happen";
    ASSERT_EQ(std::rename(to.c_str(), from.c_str()), 0) << "the move did not happen";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    const ReadReport moved = ReadReportLines(run.out, *edition.format);
    ASSERT_EQ(moved.fault, "") << run.out;
    // The unmoved report's lines as they must come back: the lost one empty,
    // nothing below it, the base short of what it held.
    const std::string lost_shown =
        unmoved.lines[0].path + "\\" + (edition.short_names ? UpperCase(tops.back()) : tops.back());
    std::int64_t lost_bytes = 0;
    std::string expected;
    for (const ReportLine& line : unmoved.lines) {
      if (line.path == lost_shown) lost_bytes = line.size;
      if (line.path.starts_with(lost_shown + "\\")) continue;
      expected += std::to_string(line.path == lost_shown ? 0 : line.size) + " " + line.path + "\n";
    }
    std::string actual;
    for (const ReportLine& line : moved.lines) {
      const bool base = &line == &moved.lines.front();
      actual += std::to_string(base ? line.size + lost_bytes : line.size) + " " + line.path + "\n";
    }
    EXPECT_EQ(actual, expected);
  }
}

// Two moves at once, as the scan opens "x\\y" (the first directory the host
// lists in "x"): "y" goes up to the base, and "x" into "y". Neither way back
// by names leads anywhere now: "y" is no longer in "x", nor "x" in the base.
// Yet every directory is still below the base, so none is lost: "y" keeps
// what it holds, its listing shows "x" as a directory the scan is inside
// (not entered again, 0 bytes), and the rest of "x" keeps its bytes.
TEST(StarvedWalkTest, ADirectoryMovedWithItsParentIsStillFoundBelowTheBase) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  for (const std::string dir : {"z", "q", "x", "x/t", "x/s", "x/y"}) {
    tree.Dir(dir);
    tree.File(dir + "/f", 100);
  }
  const std::vector<std::string> in_x = ListedNames(tree.Path("x"));
  const auto first = std::find_if(in_x.begin(), in_x.end(), [](const std::string& name) { return name != "f"; });
  ASSERT_NE(first, in_x.end());
  const std::string moved = *first;
  tree.Dir("x/" + moved + "/k");
  tree.File("x/" + moved + "/k/f", 100);
  const std::string up_to = tree.Path(moved);
  const std::string x_to = tree.Path(moved + "/x");
  for (const Edition& edition : Editions()) {
    const auto shown = [&](std::string path) { return edition.short_names ? UpperCase(path) : path; };
    std::map<std::string, std::int64_t> expected = {{"", 700},
                                                    {shown("\\z"), 100},
                                                    {shown("\\q"), 100},
                                                    {shown("\\x"), 500},
                                                    {shown("\\x\\" + moved), 200},
                                                    {shown("\\x\\" + moved + "\\k"), 100},
                                                    {shown("\\x\\" + moved + "\\x"), 0}};
    for (const std::string& other : in_x) {
      if (other != "f" && other != moved) expected[shown("\\x\\" + other)] = 100;
    }
    for (const long limit : {4L, 5L, 6L, 7L, 64L}) {
      const long spare = limit - 3;
      if ((kSanitized && spare < 3) || spare < kDescriptorsToRead) continue;  // as in the table above
      SCOPED_TRACE(edition.name + " under ulimit -n " + std::to_string(limit));
      RunOptions options = WithShim({"DG_SHIM_CHANGE_AT=" + moved, "DG_SHIM_MOVE_FROM=" + tree.Path("x/" + moved),
                                     "DG_SHIM_MOVE_TO=" + up_to, "DG_SHIM_MOVE_AGAIN_FROM=" + tree.Path("x"),
                                     "DG_SHIM_MOVE_AGAIN_TO=" + x_to});
      options.open_files_limit = limit;
      options.inherited_descriptors = 0;
      const ProgramRun run = RunProgram(edition.program, {tree.Root()}, options);
      ASSERT_EQ(std::rename(x_to.c_str(), tree.Path("x").c_str()), 0) << "the moves did not happen";
      ASSERT_EQ(std::rename(up_to.c_str(), tree.Path("x/" + moved).c_str()), 0);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 0) << run.err;
      std::map<std::string, std::int64_t> totals;
      for (const ReportLine& line : WholeReport(edition, run)) {
        totals[line.path.substr(std::min(line.path.size(), tree.Root().size()))] = line.size;
      }
      EXPECT_EQ(totals, expected) << run.out;
    }
  }
}

// A directory one may list but not search is there, but closed to the scan
// wherever it is: the starved scan reports its 200 subdirectories empty, as
// a generous one does, and tries to enter it once, not once for each of
// them. The host opens two directories for every one the tree holds; the
// way down from the base and a search below it, tried for each
// subdirectory, would take far more and end the run for want of
// descriptors.
TEST(StarvedWalkTest, ADirectoryThatCannotBeEnteredIsTriedOnce) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  chmod(tree.Root().c_str(), 0755);
  constexpr int kClosedChildren = 200;
  constexpr int kOthers = 20;
  // Four levels of two directories each, "p" in the first the host lists
  // of each: every level holds a descriptor while the scan is below it,
  // so that the scan starves before it reaches "p".
  std::string closed;
  for (int level = 0; level < 4; ++level) {
    tree.Dir(closed + "a");
    tree.Dir(closed + "b");
    const std::vector<std::string> listed = ListedNames(closed.empty() ? tree.Root() : tree.Path(closed));
    closed +=
        *std::find_if(listed.begin(), listed.end(), [](const std::string& name) { return name.size() == 1; }) + "/";
  }
  closed += "p";
  tree.Dir(closed);
  for (int i = 0; i < kClosedChildren; ++i) tree.Dir(closed + "/c" + std::to_string(i));
  for (int i = 0; i < kOthers; ++i) {
    tree.Dir("w" + std::to_string(i));
    tree.Dir("w" + std::to_string(i) + "/e");
    tree.File("w" + std::to_string(i) + "/e/f", 10);
  }
  Modes modes;
  modes.Set(tree.Path(closed), 0644);
  const RunUser user = UserWhoCannotRead(tree.Root());
  if (user == RunUser::kUnavailable) GTEST_SKIP() << "running as root, but uid 65534 cannot reach " << tree.Root();
  constexpr int kDirectories = 1 + 2 * 4 + 1 + kClosedChildren + 2 * kOthers;
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun generous =
        RunProgram(edition.program, {tree.Root()}, {.drop_privileges = user == RunUser::kNobody});
    ASSERT_EQ(generous.status, 0) << generous.err;
    RunOptions options = WithShim({"DG_SHIM_DIRECTORIES_LEFT=" + std::to_string(2 * kDirectories)});
    options.open_files_limit = 6;
    options.inherited_descriptors = 0;
    options.drop_privileges = user == RunUser::kNobody;
    const ProgramRun run = RunProgram(edition.program, {tree.Root()}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstDifference(generous.out, run.out), "");
  }
}

// Little memory: the whole report, or the edition's out-of-memory stop,
// never an abort. The lowest limits leave the scan itself short (or the
// loader: then the program never starts); from 60 MB on, what the scan
// needs is there even when its workers' stacks and heaps are not.
TEST_F(StarvedHostTest, LittleMemoryGivesTheReportOrTheOutOfMemoryStop) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than these limits allow";
  const std::vector<Edition> editions = Editions();
  for (long mebibytes : {5L, 6L, 7L, 8L, 12L, 24L, 60L, 96L, 256L}) {
    for (std::size_t i = 0; i < editions.size(); ++i) {
      SCOPED_TRACE(editions[i].name + " under ulimit -v " + std::to_string(mebibytes * 1024));
      const RunOptions options{.address_space_limit = mebibytes << 20, .time_limit = kPatience};
      const ProgramRun run = RunProgram(editions[i].program, {tree_.Root()}, options);
      if (run.err.find("error while loading shared libraries") != std::string::npos) continue;
      EXPECT_EQ(run.signal, 0) << run.err;
      if (run.status == 0 || mebibytes >= 60) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstDifference(generous_[i], run.out), "");
      } else if (editions[i].short_names) {
        EXPECT_EQ(run.status, 203);
        EXPECT_NE(run.out.find("Runtime error 203 at 0000:"), std::string::npos) << run.out;
      } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\r\nOut of memory!\r\n");
      }
    }
  }
}

// The tree's storage comes in blocks far larger than 64 KiB; a host that
// refuses every allocation that large leaves the scan no room even for the
// base, while the header, the host's setup and the workers get what they
// need. That is each edition's documented out-of-memory stop: for dirgauge
// its message alone (the header is still in the unwritten buffer), for
// dirgauge16 the full blocks of its header and run-time error 203.
TEST_F(StarvedHostTest, AScanThatGetsNoMemoryStopsAsDocumented) {
  if (kSanitized) GTEST_SKIP() << "the shim's allocations would bypass the sanitizers' allocator";
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  const RunOptions options{.time_limit = kPatience,
                           .environment = {"LD_PRELOAD=" MEMORY_SHIM_PATH, "DG_SHIM_REFUSE_MALLOC_FROM=65536"}};
  const ProgramRun run32 = RunProgram(DIRGAUGE_PATH, {tree_.Root()}, options);
  EXPECT_EQ(run32.signal, 0) << run32.err;
  EXPECT_EQ(run32.status, 1);
  EXPECT_EQ(run32.err, "\r\nOut of memory!\r\n");
  EXPECT_EQ(run32.out, "");
  const ProgramRun run16 = RunProgram(DIRGAUGE16_PATH, {tree_.Root()}, options);
  EXPECT_EQ(run16.signal, 0) << run16.err;
  EXPECT_EQ(run16.status, 203);
  const std::string header = ReferenceHeader16(tree_.Root());
  EXPECT_EQ(run16.out, header.substr(0, header.size() / 128 * 128) + "Runtime error 203 at 0000:03C9.\r\n");
}

// Smaller allocations refused leave the host itself short before the scan
// starts (its mount table's file buffer, its read-ahead): the same stops,
// never an abort.
TEST_F(StarvedHostTest, AHostThatGetsNoMemoryToStartWithStopsAsDocumented) {
  if (kSanitized) GTEST_SKIP() << "the shim's allocations would bypass the sanitizers' allocator";
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  for (const char* from : {"8192", "4096", "1024"}) {
    SCOPED_TRACE(std::string("every allocation of ") + from + " bytes or more refused");
    const RunOptions options{
        .time_limit = kPatience,
        .environment = {"LD_PRELOAD=" MEMORY_SHIM_PATH, std::string("DG_SHIM_REFUSE_MALLOC_FROM=") + from}};
    const ProgramRun run32 = RunProgram(DIRGAUGE_PATH, {tree_.Root()}, options);
    EXPECT_EQ(run32.signal, 0) << run32.err;
    EXPECT_EQ(run32.status, 1);
    EXPECT_EQ(run32.err, "\r\nOut of memory!\r\n");
    const ProgramRun run16 = RunProgram(DIRGAUGE16_PATH, {tree_.Root()}, options);
    EXPECT_EQ(run16.signal, 0) << run16.err;
    EXPECT_EQ(run16.status, 203);
    EXPECT_EQ(run16.out, "Runtime error 203 at 0000:03D4.\r\n");
  }
}

}  // namespace
}  // namespace dirgauge::testing
