// Both Windows programs under Wine where the run cannot end in a complete
// report, or where the report goes somewhere special: the DOS edition's
// limits and run-time errors, a capacity of 0, full, closed and broken
// outputs, Ctrl-C, and the console.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dirgauge16/runtime_error.h"
#include "tests/support/break_in_write.h"
#include "tests/support/dos_limits.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/leaving_reader.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"
#include "tests/support/terminal_screen.h"
#include "tests/windows/host_listing.h"
#include "tests/windows/windows_reference.h"
#include "tests/windows/wine.h"

namespace dirgauge::testing {
namespace {

// A report of about 15 KB in either edition: longer than a page of pipe and
// many blocks of either edition's buffer.
void BuildWideTree(const FixtureTree& tree) {
  for (int i = 0; i < 300; ++i) {
    tree.Dir("dir" + std::to_string(i));
    tree.File("dir" + std::to_string(i) + "/f", i);
  }
}

TEST(WindowsOutputTest, TheDosEditionStopsAtItsLimitsAfterTheFullBlocksOfTheHeader) {
  // Wine takes the working directory /proc as the root of a drive of its
  // own once a letter stands for it; the kernel's file system has 0 bytes.
  const WineDrive drive_p('P', "/proc");
  ExpectTheDosLimits(OnDriveZ, [](const std::string& base, const RunOptions& options) {
    return RunUnderWine(Dirgauge16Exe(), {base}, options);
  });
}

// With a capacity of 0 the 32-bit edition shows every share of the drive as
// 0.00. The drive is /sys, not the /proc of the test above: Wine names a
// working directory by the first letter that stands for it, and the other
// test's letter may go while this one runs.
TEST(WindowsOutputTest, ACurrentDriveOfNoBytesGivesSharesOfZero) {
  struct statfs sys {};
  if (statfs("/sys", &sys) != 0 || sys.f_blocks != 0) GTEST_SKIP() << "no /sys of 0 bytes on this host";
  FixtureTree tree;
  tree.Dir("sub");
  tree.File("sub/f", 5'000'000'000);  // a share of any real drive that shows
  const WineDrive drive_o('O', "/sys");
  const std::string base = OnDriveZ(tree.Root());
  const ProgramRun run = RunUnderWine(DirgaugeExe(), {base}, {.cwd = "/sys"});
  EXPECT_EQ(run.status, 0) << run.err;
  const HostListing listing = ListHostTree(base, tree.Root());
  EXPECT_EQ(run.out, ReferenceHeader32(base) + ReferenceLinesWin32(listing, base, 0) + ReferenceRule32());
}

// A file that can take no more, made with a file-size limit (its signal
// ignored, so that the write fails instead): whatever fitted is written.
// A block the file takes in part is a short count, disk full (101); a block
// it takes nothing of fails as Wine reports the host's EFBIG, a general
// failure (162). Windows itself has no file-size limit; a full disk there
// is ERROR_DISK_FULL, which the edition also takes as 101.
TEST(WindowsOutputTest, AFullFileStopsTheDosEditionAfterWhatFitted) {
  FixtureTree tree;
  BuildWideTree(tree);
  const std::string base = OnDriveZ(tree.Root());
  const ProgramRun complete = RunUnderWine(Dirgauge16Exe(), {base}, {.cwd = tree.Root()});
  ASSERT_EQ(complete.status, 0);
  const FixtureTree outside;  // the report must not count itself
  const std::string out = outside.Path("report.txt");
  struct Case {
    long limit;
    int status;
  };
  for (const Case& c : {Case{300, 101}, Case{256, 162}}) {
    SCOPED_TRACE(c.limit);
    // The Wine server must be running already: one started under the limit
    // would fail on its own files.
    RunUnderWine(ListerExe(), {base}, {.cwd = tree.Root()});
    signal(SIGXFSZ, SIG_IGN);
    const ProgramRun run =
        RunUnderWine(Dirgauge16Exe(), {base}, {.cwd = tree.Root(), .stdout_path = out, .file_size_limit = c.limit});
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(ReadFile(out), complete.out.substr(0, static_cast<std::size_t>(c.limit)));
  }
}

// The null device takes everything, a full device and a closed handle take
// nothing: dirgauge16 ends with the DOS error, dirgauge with the host's
// message (Wine's wording; Windows words it its own way).
TEST(WindowsOutputTest, DevicesAndAClosedHandle) {
  FixtureTree tree;
  BuildWideTree(tree);
  const std::string base = OnDriveZ(tree.Root());
  struct Case {
    const char* what;
    RunOptions options;
    int dos_status;
    std::string message;  // dirgauge's, on standard error; empty: status 0
  };
  const std::vector<Case> cases = {
      {"the null device", {.cwd = tree.Root(), .stdout_path = "/dev/null", .stdout_flags = O_WRONLY}, 0, ""},
      {"a full device", {.cwd = tree.Root(), .stdout_path = "/dev/full", .stdout_flags = O_WRONLY}, 162, "Disk full."},
      {"no standard output", {.cwd = tree.Root(), .close_stdout = true}, 6, "Invalid handle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunUnderWine(Dirgauge16Exe(), {base}, c.options).status, c.dos_status);
    const ProgramRun run = RunUnderWine(DirgaugeExe(), {base}, c.options);
    EXPECT_EQ(run.status, c.message.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.message.empty() ? "" : "\r\nCannot write the report: " + c.message + "\r\n");
  }
}

// dirgauge ends quietly with status 1, as a broken pipe ends a filter;
// dirgauge16 takes it as DOS error 109, whose message cannot reach the
// closed pipe either.
TEST(WindowsOutputTest, APipeWhoseReaderLeavesEarly) {
  FixtureTree tree;
  BuildWideTree(tree);
  const std::string base = OnDriveZ(tree.Root());
  struct Case {
    std::string exe;
    int status;
  };
  for (const Case& c : {Case{DirgaugeExe(), 1}, Case{Dirgauge16Exe(), 109}}) {
    SCOPED_TRACE(c.exe);
    const ProgramRun complete = RunUnderWine(c.exe, {base}, {.cwd = tree.Root()});
    ASSERT_EQ(complete.status, 0);
    for (const std::size_t take : {std::size_t{0}, std::size_t{1000}}) {
      SCOPED_TRACE("the reader takes " + std::to_string(take) + " bytes");
      const WineCommand command = UnderWine(c.exe, {base});
      const LeavingReaderRun left = RunIntoLeavingReader(command.program, command.args, tree.Root(), take);
      ASSERT_GT(complete.out.size(), take + left.pipe_capacity + 512);
      EXPECT_EQ(left.run.status, c.status);
      EXPECT_EQ(left.run.err, "");
      EXPECT_EQ(left.taken, complete.out.substr(0, take));
    }
  }
}

// Ctrl-C ends the DOS edition at once with status 255, and nothing more is
// written: the program is caught in its first block's write to a pipe the
// test has filled, so that the moment is known. Wine hands the signal to
// the program as the console's Ctrl-C event.
TEST(WindowsOutputTest, CtrlCEndsTheDosEditionWithStatus255AndWritesNothingMore) {
  if (!CanSeeWaitingCalls()) GTEST_SKIP() << "this kernel does not show what a process waits in";
  FixtureTree tree;
  const WineCommand command = UnderWine(Dirgauge16Exe(), {OnDriveZ(tree.Root())});
  const BreakInWrite run = BreakWhileWritingABlock(command.program, command.args, 60);
  EXPECT_TRUE(run.caught);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.in_pipe, std::string(run.filled, 'x'));
}

// Runs a program with standard output on a pseudo-terminal in raw mode and
// reads the screen it leaves. Wine's console draws on it as it likes
// (cursor moves for blanks, line wrapping, a line drawn again on a slow
// host), so what can be compared is the screen's text without white space.
std::string ShownOnTerminal(const WineCommand& command, const std::string& cwd) {
  TerminalScreen screen;
  screen.Draw(RunOnTerminal(command.program, command.args, cwd).out);
  std::string shown = screen.Text();
  std::erase_if(shown, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
  return shown;
}

// On the console the names show as the host has them: written as wide
// characters, "héllo" reaches the terminal as the UTF-8 it is; written as
// bytes it would come out in the console's code page.
TEST(WindowsOutputTest, OnTheConsoleNamesShowAsTheHostHasThem) {
  FixtureTree tree;
  tree.Dir("h\xc3\xa9llo");
  tree.File("h\xc3\xa9llo/f", 3);
  const std::string base = OnDriveZ(tree.Root());
  for (const std::string& exe : {DirgaugeExe(), Dirgauge16Exe()}) {
    SCOPED_TRACE(exe);
    const ProgramRun piped_run = RunUnderWine(exe, {base}, {.cwd = tree.Root()});
    EXPECT_EQ(piped_run.status, 0) << piped_run.err;
    std::string piped = piped_run.out;
    std::erase_if(piped, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    EXPECT_EQ(ShownOnTerminal(UnderWine(exe, {base}), tree.Root()), piped);
  }
}

}  // namespace
}  // namespace dirgauge::testing
