// dirgauge as a user runs it: the real binary on fixture trees it builds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {
namespace {

std::string Dirgauge() { return DIRGAUGE_PATH; }

std::string ExpectedReport(const std::string& typed, const std::string& shown, const std::string& host,
                           const std::string& cwd) {
  return ReferenceHeader32(typed) + ReferenceLines32(shown, host, CapacityOf(cwd)) + ReferenceRule32();
}

// The host path "/a/b" as the program shows the working directory.
std::string AsDrivePath(const std::string& host) {
  std::string shown = "C:";
  for (char c : host) shown += c == '/' ? '\\' : c;
  return shown;
}

// The file holds an eighth of the working directory's drive, so its share
// of the drive is exactly 12.50 whatever the drive's size.
TEST(DirgaugeTest, ReportsAHandMadeTreeByteForByte) {
  FixtureTree tree;
  const std::int64_t eighth = CapacityOf(tree.Root()) / 8;
  ASSERT_GT(eighth, 0);
  tree.Dir("only");
  tree.File("only/f", eighth);
  tree.Dir("only/empty");
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()}, {.cwd = tree.Root()});
  ASSERT_EQ(run.status, 0) << run.err;
  char size[32];
  std::snprintf(size, sizeof size, "%10lld", static_cast<long long>(eighth));
  // A share of 100 is six columns wide and moves the rest of its line.
  const std::string lines = std::string(size) + "  0.00% 12.50%   " + tree.Root() + " \r\n" + size +
                            " 100.00% 12.50%     " + tree.Root() + "\\only \r\n" + "         0  0.00%  0.00%       " +
                            tree.Root() + "\\only\\empty \r\n";
  EXPECT_EQ(run.out, ReferenceHeader32(tree.Root()) + lines + ReferenceRule32());
  EXPECT_EQ(run.err, "");
}

// The shares are of the drive the program is started on, whatever drive the
// base lies on: a base on one file system reported from a working directory
// on another (a kernel file system, whose capacity is 0, among them).
TEST(DirgaugeTest, SharesAreOfTheWorkingDirectorysDriveNotOfTheBases) {
  FixtureTree tree;
  tree.Dir("sub");
  tree.File("sub/big", CapacityOf(tree.Root()) / 3);
  tree.File("small", 4096);
  struct Case {
    const char* what;
    std::string cwd;  // empty: the test's own
  };
  const Case cases[] = {
      {"started in the base", tree.Root()},
      {"started where the test runs", ""},
      {"started in /proc", "/proc"},
      {"started in /dev/shm", "/dev/shm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cwd = c.cwd.empty() ? "." : c.cwd;
    if (access(cwd.c_str(), X_OK) != 0) continue;
    const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()}, {.cwd = c.cwd});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ExpectedReport(tree.Root(), tree.Root(), tree.Root(), cwd));
    if (CapacityOf(cwd) != CapacityOf(tree.Root())) {
      // The drives differ, so the row tells the two apart.
      EXPECT_NE(ExpectedReport(tree.Root(), tree.Root(), tree.Root(), cwd),
                ExpectedReport(tree.Root(), tree.Root(), tree.Root(), tree.Root()));
    }
  }
}

TEST(DirgaugeTest, CountsWhatTheHostHoldsTheWayAUserExpects) {
  FixtureTree tree;
  tree.File("plain", 10);
  tree.File(".hidden", 20);  // hidden files count
  tree.Dir(".dotdir");       // dot directories get no node
  tree.File(".dotdir/inside", 1 << 20);
  tree.Dir("docs");
  tree.File("docs/readme", 300);
  tree.HardLink("docs/readme", "docs/again");  // a file counts once per run
  tree.Dir("other");
  tree.HardLink("docs/readme", "other/third");
  tree.Symlink("link-to-dir", "docs");  // links count their own size, never followed
  tree.Symlink("dangling", "nowhere/at/all");
  tree.Fifo("other/pipe");  // never opened, so the scan cannot block
  tree.Dir("other/with space");
  tree.File("other/with space/big", std::int64_t{5} << 32);  // past 32 bits
  tree.Dir("ctl\x1b[31m\nname");                             // shown with '?', still entered
  tree.File("ctl\x1b[31m\nname/f", 7);
  tree.Dir(std::string(255, 'L'));
  tree.File(std::string(255, 'L') + "/f", 1);
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()}, {.cwd = tree.Root()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ExpectedReport(tree.Root(), tree.Root(), tree.Root(), tree.Root()));
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_NE(run.out.find("\\ctl?[31m?name \r\n"), std::string::npos);
}

TEST(DirgaugeTest, WithoutAnArgumentReportsTheWorkingDirectoryAsDriveC) {
  FixtureTree tree;
  tree.Dir("sub");
  tree.File("sub/f", 42);
  const ProgramRun run = RunProgram(Dirgauge(), {}, {.cwd = tree.Root()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string shown = AsDrivePath(tree.Root());
  EXPECT_EQ(run.out, ExpectedReport(shown, shown, tree.Root(), tree.Root()));
}

// How typed base directories are read: drive letters, both separators,
// relative paths and names in another case.
TEST(DirgaugeTest, ReadsTypedBaseDirectoriesAsTheTargetSystemsDo) {
  FixtureTree tree;
  tree.Dir("Data");
  tree.Dir("Data/Sub");
  tree.File("Data/Sub/f", 5);
  struct Case {
    std::string typed;
    std::string scanned;  // shown in the report lines; empty: nothing found
  };
  const std::string root = AsDrivePath(tree.Root());
  const std::vector<Case> cases = {
      {"Data", "Data"},                                                      // relative to the working directory
      {"C:Data", "C:Data"},                                                  // relative, with the drive
      {"c:" + root.substr(2) + "\\data", "c:" + root.substr(2) + "\\data"},  // case-insensitive fallback
      {tree.Root() + "/Data\\Sub", tree.Root() + "/Data\\Sub"},              // both separators
      {"Data/", "Data/"},                                                    // a trailing separator is not cut
      {"D:\\", ""},                                                          // no such drive
      {"missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ProgramRun run = RunProgram(Dirgauge(), {c.typed}, {.cwd = tree.Root()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string host = c.scanned.empty()
                                 ? "/nonexistent-dirgauge-test"
                                 : tree.Path("Data") + (c.typed.find("Sub") != std::string::npos ? "/Sub" : "");
    const std::string shown = c.typed == "D:\\" ? "D:" : c.typed;
    EXPECT_EQ(run.out, ExpectedReport(c.typed, shown, host, tree.Root()));
  }
}

// A working directory that was removed has no path to report: without an
// argument the run stops before it writes anything; with one it needs none.
TEST(DirgaugeTest, AWorkingDirectoryThatIsGoneStopsARunWithoutArgument) {
  FixtureTree tree;
  tree.Dir("gone");
  tree.Dir("base");
  // A program that scanned some other place instead would take its time.
  const RunOptions in_gone{.cwd = tree.Path("gone"), .remove_cwd = true, .time_limit = 20};
  const ProgramRun stopped = RunProgram(Dirgauge(), {}, in_gone);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "\r\nCannot determine the current directory\r\n");
  EXPECT_EQ(stopped.out, "");

  tree.Dir("gone");
  const ProgramRun typed = RunProgram(Dirgauge(), {tree.Path("base")}, in_gone);
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.err, "");
  EXPECT_NE(typed.out.find("         0  0.00%  0.00%   " + tree.Path("base") + " \r\n"), std::string::npos)
      << typed.out;
}

TEST(DirgaugeTest, AFailedWriteEndsWithStatusOneAndTheReason) {
  FixtureTree tree;
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()}, {.stdout_path = "/dev/full", .stdout_flags = O_WRONLY});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\r\nCannot write the report: No space left on device\r\n");
}

TEST(DirgaugeTest, ReportsAChainTenThousandLevelsDeepWithFewDescriptors) {
  FixtureTree tree;
  constexpr int kDepth = 10000;
  tree.Chain("", kDepth, "d");
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()}, {.open_files_limit = 256});
  ASSERT_EQ(run.status, 0) << run.err;
  std::size_t lines = 0;
  for (char c : run.out) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 8U + kDepth + 1 + 1);
  EXPECT_TRUE(run.out.ends_with(ReferenceChainEnd32(tree.Root(), kDepth, "d")));
}

}  // namespace
}  // namespace dirgauge::testing
