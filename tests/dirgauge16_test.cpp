// dirgauge16 as a user runs it: the real binary on small trees the test
// builds, into pipes, files, a terminal, the null device, a full disk and a
// closed handle.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {
namespace {

std::string Dirgauge16() { return DIRGAUGE16_PATH; }

// A scratch folder ("dg" and six letters or digits) with the two shapes of
// tree the DOS limits are about.
class Scratch : public FixtureTree {
 public:
  Scratch() : FixtureTree("dg") {}
  void Chain(const std::string& relative, int levels) const { FixtureTree::Chain(relative, levels, "d"); }
  void Flat(const std::string& relative, int children) const {
    for (int child = 0; child < children; ++child) Dir(relative + "/d" + std::to_string(child));
  }
};

// ---- What the program must write ----------------------------------------------

const std::string kRule = ReferenceRule16();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t CountLines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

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

// Into a file only the full 128-byte blocks the header filled are written
// before the message; the rest of the header is lost with the buffer.
TEST(Dirgauge16Test, StopsDuringTheScanAfterTheFullBlocksOfTheHeader) {
  struct Case {
    const char* what;
    std::function<void(const Scratch&)> build;  // below "tree"
    std::string cwd;                            // empty: the tree
    int status;
    CodePlace place;
    std::size_t directories;  // reported by a complete run
  };
  const Case cases[] = {
      {"25 levels", [](const Scratch& s) { s.Chain("tree", 25); }, "", 0, {}, 26},
      {"26 levels", [](const Scratch& s) { s.Chain("tree", 26); }, "", 202, place::kScanStackCheck, 0},
      {"2,214 directories", [](const Scratch& s) { s.Flat("tree", 2213); }, "", 0, {}, 2214},
      {"2,215 directories", [](const Scratch& s) { s.Flat("tree", 2214); }, "", 203, place::kNewNode, 0},
      {"a drive of 0 bytes", [](const Scratch&) {}, "/proc", 200, place::kCapacityShare, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.Dir("tree");
    c.build(scratch);
    const std::string tree = scratch.Path("tree");
    const std::string out = scratch.Path("report.txt");
    const ProgramRun run =
        RunProgram(Dirgauge16(), {tree}, {.cwd = c.cwd.empty() ? tree : c.cwd, .stdout_path = out});
    EXPECT_EQ(run.status, c.status);
    const std::string written = ReadFile(out);
    if (c.status == 0) {
      EXPECT_EQ(CountLines(written), 8 + c.directories + 1);
      continue;
    }
    const std::string header = ReferenceHeader16(tree);
    EXPECT_EQ(written, header.substr(0, header.size() / 128 * 128) + RunErrorMessage(c.status, c.place));
  }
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
      {"a full device is a general failure", {.cwd = tree, .stdout_path = "/dev/full", .stdout_flags = O_WRONLY},
       162},
      {"no standard output: invalid handle", {.cwd = tree, .close_stdout = true}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunProgram(Dirgauge16(), {tree}, c.options).status, c.status);
  }
}

struct TerminalRun {
  int status = -1;
  std::string out;
};

// Runs the program with standard output on a pseudo-terminal in raw mode
// (so that the line discipline leaves CR LF alone) and reads all it shows.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd) {
  struct termios raw {};
  cfmakeraw(&raw);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, 1);
    close(slave);
    close(master);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(DIRGAUGE16_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  TerminalRun run;
  char buffer[4096];
  struct pollfd wait_for_output = {master, POLLIN, 0};
  // The master reads EIO once the child has closed the last slave handle.
  while (poll(&wait_for_output, 1, 30'000) > 0) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// On the console every write statement shows at once: a complete report is
// the same text as in a file, and a stop during the scan leaves the whole
// header on the screen, not only its full blocks.
TEST(Dirgauge16Test, OnATerminalEveryStatementShowsAtOnce) {
  Scratch scratch;
  BuildGoldenTree(scratch);
  const std::string tree = scratch.Path("tree");
  const ProgramRun piped = RunProgram(Dirgauge16(), {tree}, {.cwd = tree});
  const TerminalRun shown = RunOnTerminal({tree}, tree);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, piped.out);

  const TerminalRun stopped = RunOnTerminal({tree}, "/proc");
  EXPECT_EQ(stopped.status, 200);
  EXPECT_EQ(stopped.out, ReferenceHeader16(tree) + RunErrorMessage(200, place::kCapacityShare));
}

// Ctrl-C ends the run at once with status 255, and nothing more is written:
// the program is caught in its first block's write to a pipe the test has
// filled, so that the moment is known.
TEST(Dirgauge16Test, CtrlCEndsTheRunWithStatus255AndWritesNothingMore) {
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
