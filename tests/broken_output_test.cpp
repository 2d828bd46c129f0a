// Both programs writing where the report cannot go: no handle at all, a
// handle open only for reading, a file that reaches its size limit, a pipe
// whose reader leaves. Each way ends with its own status, and the bytes that
// did go out are the report's first bytes and nothing else. And where it
// can go only slowly: a non-blocking pipe whose reader lags gets the whole
// report all the same. And a pipe of the usual size is given room for
// several writes, while one sized on purpose keeps its size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/break_in_write.h"
#include "tests/support/dos_limits.h"
#include "tests/support/editions.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/leaving_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/stalled_reader.h"

namespace dirgauge::testing {
namespace {

// A report of about 15 KB in either edition: longer than a page of pipe and
// many blocks of either edition's buffer.
void BuildTree(const FixtureTree& tree) {
  for (int i = 0; i < 300; ++i) {
    const std::string dir = "dir" + std::to_string(i);
    tree.Dir(dir);
    tree.File(dir + "/f", i);
  }
}

std::string CompleteReport(const Edition& edition, const FixtureTree& tree) {
  const ProgramRun run = RunProgram(edition.program, {tree.Root()}, {.cwd = tree.Root()});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

struct Ending {
  int status;
  std::string err;
};

// Neither a closed handle nor one open only for reading takes a byte. dirgauge
// says why; dirgauge16's message would go to the same handle and is lost.
TEST(BrokenOutputTest, AHandleThatTakesNoWriteEndsTheRunAtOnce) {
  const std::map<std::string, Ending> endings = {
      {"dirgauge", {1, "\r\nCannot write the report: Bad file descriptor\r\n"}},
      {"dirgauge16", {6, ""}},
  };
  FixtureTree tree;
  BuildTree(tree);
  const std::string file = tree.Path("report.txt");
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const Ending& ending = endings.at(edition.name);
    const ProgramRun closed = RunProgram(edition.program, {tree.Root()}, {.cwd = tree.Root(), .close_stdout = true});
    EXPECT_EQ(closed.status, ending.status);
    EXPECT_EQ(closed.err, ending.err);

    std::ofstream(file).close();
    const ProgramRun read_only = RunProgram(
        edition.program, {tree.Root()}, {.cwd = tree.Root(), .stdout_path = file, .stdout_flags = O_RDONLY | O_NOCTTY});
    EXPECT_EQ(read_only.status, ending.status);
    EXPECT_EQ(read_only.err, ending.err);
    EXPECT_EQ(ReadFile(file), "");
  }
}

// dirgauge writes what the limit lets through, a buffer of 512 whole or in
// part, and then stops on the failed write. (dirgauge16's full disk has a
// test of its own beside its driver's.)
TEST(BrokenOutputTest, AFileSizeLimitStopsDirgaugeAfterWhatFitted) {
  FixtureTree tree;
  BuildTree(tree);
  const Edition dirgauge = Editions().front();
  const std::string complete = CompleteReport(dirgauge, tree);
  const std::string file = tree.Path("report.txt");
  for (const long limit : {1000L, 1024L}) {  // within a buffer, and where one ends
    SCOPED_TRACE(limit);
    ASSERT_GT(complete.size(), static_cast<std::size_t>(limit) + 512);
    const ProgramRun run = RunProgram(dirgauge.program, {tree.Root()},
                                      {.cwd = tree.Root(), .stdout_path = file, .file_size_limit = limit});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "\r\nCannot write the report: File too large\r\n");
    EXPECT_EQ(ReadFile(file), complete.substr(0, static_cast<std::size_t>(limit)));
  }
}

// dirgauge keeps the host's SIGPIPE and ends quietly by it, as filters do;
// dirgauge16 takes the broken pipe as DOS error 109, whose message cannot
// reach the closed pipe either.
TEST(BrokenOutputTest, APipeWhoseReaderLeavesEarly) {
  FixtureTree tree;
  BuildTree(tree);
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const std::string complete = CompleteReport(edition, tree);
    for (const std::size_t take : {std::size_t{0}, std::size_t{1000}}) {
      SCOPED_TRACE("the reader takes " + std::to_string(take) + " bytes");
      const LeavingReaderRun left = RunIntoLeavingReader(edition.program, {tree.Root()}, tree.Root(), take);
      ASSERT_GT(complete.size(), take + left.pipe_capacity + 512);
      if (edition.short_names) {
        EXPECT_EQ(left.run.status, 109);
        EXPECT_EQ(left.run.signal, 0);
      } else {
        EXPECT_EQ(left.run.signal, SIGPIPE);
      }
      EXPECT_EQ(left.run.err, "");
      EXPECT_EQ(left.taken, complete.substr(0, take));
    }
  }
}

// A stream whose reader takes nothing for a while: a pipe in O_NONBLOCK
// mode (as some shells' parents and CI runners hand out) is waited for as a
// blocking one is; Ctrl-Z and fg while the program waits in a write bring
// the write back with part of its bytes, which is no full disk on a pipe or
// a socket, and the rest follows. The reader gets the whole report.
TEST(BrokenOutputTest, AStreamWhoseReaderLagsGetsTheWholeReport) {
  if (kUnderEmulation) GTEST_SKIP() << kHostCallsUnderEmulation;
  if (!CanSeeWaitingCalls()) GTEST_SKIP() << "this kernel does not show what a process waits in";
  struct Case {
    const char* what;
    StalledReaderOptions options;
  };
  const Case cases[] = {
      {"a blocking pipe", {}},
      {"a non-blocking pipe", {.non_blocking = true}},
      {"a pipe, stopped and continued", {.interruption = kStopAndContinue}},
      {"a socket, stopped and continued", {.stream = StreamKind::kSocket, .interruption = kStopAndContinue}},
  };
  FixtureTree tree;
  BuildTree(tree);
  for (const Edition& edition : Editions()) {
    const std::string complete = CompleteReport(edition, tree);
    for (const Case& c : cases) {
      SCOPED_TRACE(edition.name + " into " + c.what);
      const StalledReaderRun stalled = RunIntoStalledReader(edition.program, {tree.Root()}, tree.Root(), c.options);
      EXPECT_TRUE(stalled.filled) << "the program never waited for the stream";
      EXPECT_EQ(stalled.run.status, 0);
      EXPECT_EQ(stalled.run.err, "");
      EXPECT_EQ(stalled.run.out, complete);
    }
  }
}

struct Stream {
  const char* name;
  StreamKind kind;
};
constexpr Stream kStreams[] = {{"a pipe", StreamKind::kPipe}, {"a socket", StreamKind::kSocket}};

// A stream that takes part of a long write (a reader that takes less, a
// TCP connection whose window is full when a signal comes) is asked again
// for the rest; only a regular file that takes part of a write is full,
// which dirgauge16 stops on with 101 after what it took. Here each write to
// standard output takes at most 1,000 bytes, which ends inside a block of
// either edition.
TEST(BrokenOutputTest, OnlyARegularFileThatTakesPartOfAWriteIsFull) {
#ifndef SHORT_WRITE_SHIM_PATH
  GTEST_SKIP() << "this build makes no shim";
#else
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  if (!CanSeeWaitingCalls()) GTEST_SKIP() << "this kernel does not show what a process waits in";
  constexpr std::size_t kAtMost = 1000;
  const std::vector<std::string> shim = {"LD_PRELOAD=" SHORT_WRITE_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
                                         "DG_SHIM_WRITE_AT_MOST=" + std::to_string(kAtMost)};
  FixtureTree tree;
  BuildTree(tree);
  FixtureTree elsewhere;  // the report file must not change the tree
  const std::string file = elsewhere.Path("report.txt");
  for (const Edition& edition : Editions()) {
    const std::string complete = CompleteReport(edition, tree);
    for (const Stream& stream : kStreams) {
      SCOPED_TRACE(edition.name + " into " + stream.name);
      const StalledReaderRun run = RunIntoStalledReader(edition.program, {tree.Root()}, tree.Root(),
                                                        {.stream = stream.kind, .environment = shim});
      EXPECT_EQ(run.run.status, 0);
      EXPECT_EQ(run.run.err, "");
      EXPECT_EQ(run.run.out, complete);
    }
    if (!edition.short_names) continue;
    SCOPED_TRACE(edition.name + " into a file");
    const ProgramRun run =
        RunProgram(edition.program, {tree.Root()}, {.cwd = tree.Root(), .stdout_path = file, .environment = shim});
    EXPECT_EQ(run.status, 101);
    // The header's two blocks went before the scan, then the part of the
    // next write, then the message.
    const std::size_t taken = 2 * 128 + kAtMost;
    const std::string written = ReadFile(file);
    EXPECT_EQ(written.substr(0, taken), complete.substr(0, taken));
    EXPECT_TRUE(written.substr(taken).starts_with("Runtime error 101 at ")) << written.substr(taken);
  }
#endif
}

// A signal that ends the run while the program waits in a write leaves the
// reader whole blocks of the report, as a write of each block by itself
// would have: 512 bytes in dirgauge, 128 in dirgauge16. dirgauge ends by
// the signal; dirgauge16 takes SIGINT as Ctrl-C (status 255).
TEST(BrokenOutputTest, ASignalThatEndsTheRunInAWriteLeavesWholeBlocks) {
  if (kUnderEmulation) GTEST_SKIP() << kHostCallsUnderEmulation;
  if (!CanSeeWaitingCalls()) GTEST_SKIP() << "this kernel does not show what a process waits in";
  FixtureTree tree;
  BuildTree(tree);
  const std::map<std::string, std::size_t> block = {{"dirgauge", 512}, {"dirgauge16", 128}};
  for (const Edition& edition : Editions()) {
    const std::string complete = CompleteReport(edition, tree);
    for (const Stream& stream : kStreams) {
      for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(edition.name + " into " + stream.name + ", " + sigabbrev_np(signal));
        const StalledReaderRun ended = RunIntoStalledReader(edition.program, {tree.Root()}, tree.Root(),
                                                            {.stream = stream.kind, .interruption = signal});
        EXPECT_TRUE(ended.filled) << "the program never waited for the stream";
        if (edition.short_names && signal == SIGINT) {
          EXPECT_EQ(ended.run.status, 255);
        } else {
          EXPECT_EQ(ended.run.signal, signal);
        }
        // The writer may go on while the signal is on its way; the last
        // block of the report is whole when the report is.
        const std::string& out = ended.run.out;
        EXPECT_TRUE(out.size() % block.at(edition.name) == 0 || out == complete) << out.size() << " bytes";
        EXPECT_TRUE(complete.starts_with(out));
      }
    }
  }
}

// Into a file or a blocking pipe the report's blocks go out many at a time:
// the header's before the scan, the rest in writes of up to 64 KiB, where a
// write of each block took one call per 512 (dirgauge) or 128 (dirgauge16)
// bytes. The host counts every write of the process, a sanitizer's own
// included, so the bound is far from both ways of writing.
TEST(BrokenOutputTest, AFileOrAPipeTakesTheBlocksInFewWrites) {
  FixtureTree tree;
  for (int i = 0; i < 2000; ++i) tree.Dir(std::string(60, 'd') + std::to_string(i));
  FixtureTree elsewhere;  // the report file must not change the tree
  const std::string file = elsewhere.Path("report.txt");
  const std::map<std::string, std::size_t> block = {{"dirgauge", 512}, {"dirgauge16", 128}};
  std::map<std::string, std::string> complete;
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    complete[edition.name] = CompleteReport(edition, tree);
    const long blocks = static_cast<long>(complete[edition.name].size() / block.at(edition.name));
    ASSERT_GE(blocks, 400);
    const long to_file = WriteCallsOf(edition.program, {tree.Root()}, tree.Root(), file);
    if (to_file < 0) GTEST_SKIP() << "this host does not count a process's write calls (/proc/PID/io)";
    EXPECT_EQ(ReadFile(file), complete[edition.name]);
    EXPECT_LE(to_file * 8, blocks);
  }
  // The stalled reader tells a writer waiting on the full pipe by its call.
  if (kUnderEmulation) GTEST_SKIP() << "into a file only: " << kHostCallsUnderEmulation;
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const long blocks = static_cast<long>(complete[edition.name].size() / block.at(edition.name));
    const StalledReaderRun piped = RunIntoStalledReader(edition.program, {tree.Root()}, tree.Root());
    EXPECT_EQ(piped.run.out, complete[edition.name]);
    EXPECT_LE(piped.write_calls * 8, blocks);
  }
}

// Whether this host makes a pipe of `size` bytes of room for the test.
bool HostMakesPipesOf(int size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const bool made = fcntl(ends[1], F_SETPIPE_SZ, size) == size;
  close(ends[0]);
  close(ends[1]);
  return made;
}

TEST(PipeRoomTest, APipeOfTheUsualSizeIsWidenedOneSizedOnPurposeKeepsItsSize) {
  FixtureTree tree;
  BuildTree(tree);
#ifdef DIRGAUGE_PORTABLE_HOST
  const int widened = 65536;  // POSIX cannot size a pipe
#else
  const int widened = 262144;
#endif
  const struct {
    int before;
    int after;
  } cases[] = {{65536, widened}, {4096, 4096}, {131072, 131072}};
  for (const Edition& edition : Editions()) {
    const std::string complete = CompleteReport(edition, tree);
    for (const auto& c : cases) {
      SCOPED_TRACE(edition.name + " into a pipe of " + std::to_string(c.before) + " bytes");
      if (!HostMakesPipesOf(c.before)) GTEST_SKIP() << "this host does not make a pipe of " << c.before << " bytes";
      const ProgramRun run =
          RunProgram(edition.program, {tree.Root()}, {.cwd = tree.Root(), .out_pipe_size = c.before});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out_pipe_size, c.after);
      EXPECT_EQ(run.out, complete);
    }
  }
}

}  // namespace
}  // namespace dirgauge::testing
