// dirgauge as a user runs it: the real binary on fixture trees it builds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {
namespace {

std::string Dirgauge() { return DIRGAUGE_PATH; }

std::string ExpectedReport(const std::string& typed, const std::string& shown, const std::string& host, const std::string& cwd) {
  return ReferenceHeader32(typed) + ReferenceLines32(shown, host, CapacityOf(cwd)) + ReferenceRule32();
}

// The host path "/a/b" as the program shows the working directory.
std::string AsDrivePath(const std::string& host) {
  std::string shown = "C:";
  for (char c : host) shown += c == '/' ? '\\' : c;
  return shown;
}

TEST(DirgaugeTest, ReportsAHandMadeTreeByteForByte) {
  FixtureTree tree;
  tree.Dir("only");
  tree.File("only/f", 1000);
  tree.Dir("only/empty");
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string percent_of_drive = [&] {
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(static_cast<float>(
                                                  static_cast<long double>(1000) / CapacityOf("/tmp") * 100.0F)));
    return std::string(text);
  }();
  // A share of 100 is six columns wide and moves the rest of its line.
  const std::string lines = "      1000  0.00% " + percent_of_drive + "%   " + tree.Root() + " \r\n" +
                            "      1000 100.00% " + percent_of_drive + "%     " + tree.Root() + "\\only \r\n" +
                            "         0  0.00%  0.00%       " + tree.Root() + "\\only\\empty \r\n";
  EXPECT_EQ(run.out, ReferenceHeader32(tree.Root()) + lines + ReferenceRule32());
  EXPECT_EQ(run.err, "");
}

TEST(DirgaugeTest, CountsWhatTheHostHoldsTheWayAUserExpects) {
  FixtureTree tree;
  tree.File("plain", 10);
  tree.File(".hidden", 20);                   // hidden files count
  tree.Dir(".dotdir");                          // dot directories get no node
  tree.File(".dotdir/inside", 1 << 20);
  tree.Dir("docs");
  tree.File("docs/readme", 300);
  tree.HardLink("docs/readme", "docs/again");  // a file counts once per run
  tree.Dir("other");
  tree.HardLink("docs/readme", "other/third");
  tree.Symlink("link-to-dir", "docs");         // links count their own size, never followed
  tree.Symlink("dangling", "nowhere/at/all");
  tree.Fifo("other/pipe");                     // never opened, so the scan cannot block
  tree.Dir("other/with space");
  tree.File("other/with space/big", std::int64_t{5} << 32);  // past 32 bits
  tree.Dir("ctl\x1b[31m\nname");               // shown with '?', still entered
  tree.File("ctl\x1b[31m\nname/f", 7);
  tree.Dir(std::string(255, 'L'));
  tree.File(std::string(255, 'L') + "/f", 1);
  const ProgramRun run = RunProgram(Dirgauge(), {tree.Root()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ExpectedReport(tree.Root(), tree.Root(), tree.Root(), "/tmp"));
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
      {"Data", "Data"},                       // relative to the working directory
      {"C:Data", "C:Data"},                   // relative, with the drive
      {"c:" + root.substr(2) + "\\data", "c:" + root.substr(2) + "\\data"},  // case-insensitive fallback
      {tree.Root() + "/Data\\Sub", tree.Root() + "/Data\\Sub"},  // both separators
      {"Data/", "Data/"},                     // a trailing separator is not cut
      {"D:\\", ""},                           // no such drive
      {"missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ProgramRun run = RunProgram(Dirgauge(), {c.typed}, {.cwd = tree.Root()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string host = c.scanned.empty() ? "/nonexistent-dirgauge-test" : tree.Path("Data") + (c.typed.find("Sub") != std::string::npos ? "/Sub" : "");
    const std::string shown = c.typed == "D:\\" ? "D:" : c.typed;
    EXPECT_EQ(run.out, ExpectedReport(c.typed, shown, host, tree.Root()));
  }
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
