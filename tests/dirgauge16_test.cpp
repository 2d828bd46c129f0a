// dirgauge16 as a user runs it: the real binary on small trees the test
// builds, into pipes, files, a terminal, the null device, a full disk and a
// closed handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dirgauge16/runtime_error.h"
#include "tests/support/break_in_write.h"
#include "tests/support/dos_limits.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"

namespace dirgauge::testing {
namespace {

std::string Dirgauge16() { return DIRGAUGE16_PATH; }

// A scratch folder whose name ("dg" and six letters or digits) is a valid
// 8.3 name.
class Scratch : public FixtureTree {
 public:
  Scratch() : FixtureTree("dg") {}
};

// ---- What the program must write ----------------------------------------------

const std::string kRule = ReferenceRule16();

// The tree of the golden reports: plain names, two that need aliases, a
// file that takes a directory's 8.3 name when it is listed first, a hidden
// directory that is never entered, a total past 32 bits, and two shares of
// "docs" that print as only 6-byte reals have them: 0.125 rounds up to 0.13,
// and 14.875, held just below the tie, prints 14.87.
void BuildGoldenTree(const Scratch& scratch) {
  scratch.Dir("tree");
  scratch.File("tree/readme.txt", 1000);
  scratch.Dir("tree/docs");
  scratch.File("tree/DOCS", 40);
  scratch.File("tree/docs/a.txt", 680);
  scratch.Dir("tree/docs/old");
  scratch.File("tree/docs/old/b", 119);
  scratch.Dir("tree/docs/tiny");
  scratch.File("tree/docs/tiny/t", 1);
  scratch.Dir("tree/Projects2024");
  scratch.File("tree/Projects2024/huge.img", 5'000'000'000);
  scratch.Dir("tree/Projects2025");
  scratch.Dir("tree/empty");
  scratch.Dir("tree/.cache");
  scratch.File("tree/.cache/f", 999);
}

// ---- Complete reports -----------------------------------------------------------

// The expected report comes from the reference walk with the independent
// models of 8.3 names and 6-byte reals; the shares are of the working
// directory's drive, so a run from a drive whose DOS capacity differs (a
// kernel file system reports 0, which stops the run) would show.
TEST(Dirgauge16Test, ReportsATreeByteForByteWithAnArgumentAndFromTheWorkingDirectory) {
  Scratch scratch;
  BuildGoldenTree(scratch);
  const std::string tree = scratch.Path("tree");
  const std::string lines = ReferenceLines16(tree, tree, DosCapacityOf(tree));
  for (const char* piece : {"\\PROJEC~1\r\n", "\\PROJEC~2\r\n", " 0.13% ", "14.87% "}) {
    EXPECT_NE(lines.find(piece), std::string::npos) << piece << " missing from the reference:\n" << lines;
  }

  const ProgramRun typed = RunProgram(Dirgauge16(), {tree}, {.cwd = tree});
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(typed.out, ReferenceHeader16(tree) + lines + kRule);

  const std::string shown = DosPathOf(tree);
  const ProgramRun found = RunProgram(Dirgauge16(), {}, {.cwd = tree});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, ReferenceHeader16(shown) + ReferenceLines16(shown, tree, DosCapacityOf(tree)) + kRule);
}

// ---- Stops during the scan --------------------------------------------------------

TEST(Dirgauge16Test, StopsDuringTheScanAfterTheFullBlocksOfTheHeader) {
  ExpectTheDosLimits(
      [](const std::string& host_dir) { return host_dir; },
      [](const std::string& base, const RunOptions& options) { return RunProgram(Dirgauge16(), {base}, options); });
}

// ---- Where the report goes ---------------------------------------------------------

// A full disk, made with a file-size limit: whatever fits is written (full
// blocks, then the part of a block the disk took) and the run stops with
// 101; the message itself finds no room either.
TEST(Dirgauge16Test, AFullDiskStopsWith101AfterWhatFitted) {
  Scratch scratch;
  BuildGoldenTree(scratch);
  const std::string tree = scratch.Path("tree");
  const ProgramRun complete = RunProgram(Dirgauge16(), {tree}, {.cwd = tree});
  ASSERT_EQ(complete.status, 0);
  for (long limit : {256L, 300L}) {
    SCOPED_TRACE(limit);
    ASSERT_GT(complete.out.size(), static_cast<std::size_t>(limit) + 128);
    const std::string out = scratch.Path("report.txt");
    const ProgramRun run =
        RunProgram(Dirgauge16(), {tree}, {.cwd = tree, .stdout_path = out, .file_size_limit = limit});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(ReadFile(out), complete.out.substr(0, static_cast<std::size_t>(limit)));
  }
}

TEST(Dirgauge16Test, DevicesAndAClosedHandle) {
  Scratch scratch;
  scratch.Dir("tree");
  const std::string tree = scratch.Path("tree");
  struct Case {
    const char* what;
    RunOptions options;
    int status;
  };
  const Case cases[] = {
      {"the null device takes everything", {.cwd = tree, .stdout_path = "/dev/null", .stdout_flags = O_WRONLY}, 0},
      {"a full device is a general failure", {.cwd = tree, .stdout_path = "/dev/full", .stdout_flags = O_WRONLY}, 162},
      {"no standard output: invalid handle", {.cwd = tree, .close_stdout = true}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunProgram(Dirgauge16(), {tree}, c.options).status, c.status);
  }
}

// On the console every write statement shows at once: a complete report is
// the same text as in a file, and a stop during the scan leaves the whole
// header on the screen, not only its full blocks.
TEST(Dirgauge16Test, OnATerminalEveryStatementShowsAtOnce) {
  Scratch scratch;
  BuildGoldenTree(scratch);
  const std::string tree = scratch.Path("tree");
  const ProgramRun piped = RunProgram(Dirgauge16(), {tree}, {.cwd = tree});
  const TerminalRun shown = RunOnTerminal(Dirgauge16(), {tree}, tree);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, piped.out);

  const TerminalRun stopped = RunOnTerminal(Dirgauge16(), {tree}, "/proc");
  EXPECT_EQ(stopped.status, 200);
  EXPECT_EQ(stopped.out, ReferenceHeader16(tree) + RunErrorMessage(200, place::kCapacityShare));
}

// Ctrl-C ends the run at once with status 255, and nothing more is written:
// the program is caught in its first block's write to a pipe the test has
// filled, so that the moment is known.
TEST(Dirgauge16Test, CtrlCEndsTheRunWithStatus255AndWritesNothingMore) {
  if (kUnderEmulation) GTEST_SKIP() << kHostCallsUnderEmulation;
  if (!CanSeeWaitingCalls()) GTEST_SKIP() << "this kernel does not show what a process waits in";
  Scratch scratch;
  scratch.Dir("tree");
  const BreakInWrite run = BreakWhileWritingABlock(DIRGAUGE16_PATH, {scratch.Path("tree")}, 30);
  EXPECT_TRUE(run.caught);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.in_pipe, std::string(run.filled, 'x'));
}

}  // namespace
}  // namespace dirgauge::testing
