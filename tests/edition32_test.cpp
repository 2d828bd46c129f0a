// The 32-bit edition on an in-memory drive: its driver's report and stops,
// and the report stream that carries its text to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dirgauge/dirgauge.h"
#include "tests/support/forwarding_platform.h"
#include "tests/support/memory_platform.h"
#include "tests/support/memory_trees.h"

namespace dirgauge {
namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;

const std::string kHeader =
    "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n"
    "-- rebuilt for today's hosts by the dirgauge team --------\r\n"
    "\r\n"
    " base directory C:\\ \r\n"
    "\r\n"
    "bytes       %rel   %abs   directory                        \r\n"
    "absolute                                                  \r\n"
    "----------------------------------------------------------\r\n";

// A drive of 1,024,000 bytes holding 40,960; longer than one 512-character
// block of the stream.
const std::string kGolden = kHeader +
                            "     40960  0.00%  4.00%   C: \r\n"
                            "     10240 25.00%  1.00%     C:\\DOS \r\n"
                            "      5120 50.00%  0.50%       C:\\DOS\\UTIL \r\n"
                            "     20480 50.00%  2.00%     C:\\GAMES \r\n"
                            "----------------------------------------------------------\r\n";

// The memory platform with what a host may add to it: searches that throw
// as a host's allocation or its descriptor table would, a stack that runs
// short at some depth.
class Host final : public testing::ForwardingPlatform {
 public:
  explicit Host(MemoryPlatform& inner) : ForwardingPlatform(inner), inner_(inner) {}

  // Given the number of the search, from 1: what the host wants at it, if anything.
  std::function<HostStatus(int)> at_find_first = [](int) { return HostStatus::kOk; };
  std::size_t stack_gone_at_depth = SIZE_MAX;          // open searches at which the stack is short
  std::optional<std::size_t> written_at_first_search;  // bytes on handle 1 when the scan began
  HostStatus prepared = HostStatus::kOk;

  HostStatus Prepare() override { return prepared; }

  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override {
    if (!written_at_first_search) written_at_first_search = inner_.Output(kOut).size();
    failed_ = at_find_first(++searches_);
    if (failed_ != HostStatus::kOk) return 1;
    return inner_.FindFirst(pattern, rec, attrib);
  }
  HostStatus SearchStatus() override { return failed_; }
  std::size_t StackLeft() override { return inner_.OpenSearches() >= stack_gone_at_depth ? 1024 : SIZE_MAX; }

 private:
  MemoryPlatform& inner_;
  int searches_ = 0;
  HostStatus failed_ = HostStatus::kOk;
};

struct Ending {
  int status = -1;
  std::string out;
  std::string err;
};

// One run's drive: the golden tree below C:, seen through Host.
struct Drive {
  Drive() {
    memory.AddRoot("C:");
    memory.SetCapacity(dfree{0, 1000, 512, 2});
    testing::AddGoldenTree(memory);
  }
  Ending Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"dirgauge"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    Ending ending;
    try {
      ending.status = RunDirgauge(host, static_cast<int>(argv.size()), argv.data());
    } catch (const MemoryPlatform::ExitCalled& exit) {
      ending.status = exit.status;
    }
    ending.out = memory.Output(kOut);
    ending.err = memory.Output(kErr);
    return ending;
  }

  MemoryPlatform memory;
  Host host{memory};
};

const HandleKind kFile = HandleKind::kFileOrPipe;
const HandleKind kDevice = HandleKind::kCharacterDevice;

TEST(Driver32, ReportsTheDriveByteForByteWhereverTheReportGoes) {
  for (HandleKind kind : {kFile, kDevice}) {
    for (std::size_t most_per_write : {SIZE_MAX, std::size_t{7}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(kind == kDevice ? "a device" : "a file") + " taking at most " +
                   std::to_string(most_per_write) + " bytes a write");
      Drive drive;
      drive.memory.SetHandleKind(kind);
      drive.memory.TakeAtMost(most_per_write);
      const Ending ending = drive.Run({"C:\\"});
      EXPECT_EQ(ending.status, 0);
      EXPECT_EQ(ending.out, kGolden);
      EXPECT_EQ(ending.err, "");
    }
  }
}

// On a device the header shows before the scan starts, and no piece waits
// for the next; into a file or a pipe the text goes in 512-character blocks
// and the rest at the end.
TEST(Driver32, TheConsoleGetsEveryPieceAtOnceAFileWholeBlocks) {
  Drive console;
  console.memory.SetHandleKind(kDevice);
  ASSERT_EQ(console.Run({"C:\\"}).status, 0);
  EXPECT_EQ(console.host.written_at_first_search, kHeader.size());
  const std::vector<std::size_t>& pieces = console.memory.Writes(kOut);
  EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), 59U);  // the longest piece: header line 6

  Drive file;
  ASSERT_EQ(file.Run({"C:\\"}).status, 0);
  EXPECT_EQ(file.host.written_at_first_search, 0U);
  EXPECT_EQ(file.memory.Writes(kOut), (std::vector<std::size_t>{512, kGolden.size() - 512}));
}

// A host that holds full blocks writes the report in fewer calls, and every
// ending is the one a write per block gives: the same bytes out, the same
// message. The failures fall inside the last block and where the first ends.
TEST(Driver32, AHostThatHoldsBlocksEndsEachRunAsAWritePerBlockDoes) {
  struct Case {
    const char* what;
    std::size_t fail_after;  // SIZE_MAX: no failure
    int error;
  };
  const Case cases[] = {
      {"a complete run", SIZE_MAX, 0},
      {"a failed write inside a block", 520, 28},
      {"a full medium where a block ends", 512, 0},
  };
  ASSERT_GT(kGolden.size(), 520U);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ending endings[2];
    std::size_t calls[2];
    for (const std::size_t held : {std::size_t{0}, std::size_t{65536}}) {
      Drive drive;
      drive.memory.HoldUpTo(held);
      if (c.fail_after != SIZE_MAX) drive.memory.FailWrites(kOut, c.fail_after, c.error);
      endings[held != 0] = drive.Run({"C:\\"});
      calls[held != 0] = drive.memory.Writes(kOut).size();
    }
    EXPECT_EQ(endings[1].status, endings[0].status);
    EXPECT_EQ(endings[1].out, endings[0].out);
    EXPECT_EQ(endings[1].err, endings[0].err);
    EXPECT_LE(calls[1], calls[0]);
    if (c.fail_after == SIZE_MAX) {
      EXPECT_EQ(calls[1], 1U);
    }
  }
}

// Every stop: a line end, the message and a line end on standard error,
// status 1; what the stream still holds is not written, so a file gets
// nothing of a header that did not fill a block, a device the whole header.
TEST(Driver32, EachStopEndsTheRunWithItsMessageAndStatusOne) {
  struct Case {
    const char* what;
    std::function<void(Drive&)> setup;
    std::vector<std::string> args;
    std::string message;
    bool header_shown;  // on a device: the header was out before the stop
  };
  const auto fail_at = [](int search, HostStatus status) {
    return [search, status](Drive& d) {
      d.host.at_find_first = [search, status](int n) { return n == search ? status : HostStatus::kOk; };
    };
  };
  // Memory that runs out inside the run itself, not in the host.
  const auto bad_alloc_at = [](int search) {
    return [search](Drive& d) {
      d.host.at_find_first = [search](int n) {
        if (n == search) throw std::bad_alloc();
        return HostStatus::kOk;
      };
    };
  };
  const Case cases[] = {
      {"no working directory, no argument",
       [](Drive& d) { d.memory.SetCurrentDirectory(std::nullopt); },
       {},
       "Cannot determine the current directory",
       false},
      {"the stack short at the base",
       [](Drive& d) { d.host.stack_gone_at_depth = 0; },
       {"C:\\"},
       "Stack Overflow!",
       true},
      {"the stack short two levels down",
       [](Drive& d) { d.host.stack_gone_at_depth = 2; },
       {"C:\\"},
       "Stack Overflow!",
       true},
      {"the host without memory for the run",
       [](Drive& d) { d.host.prepared = HostStatus::kOutOfMemory; },
       {"C:\\"},
       "Out of memory!",
       false},
      {"the host's memory gone at the first search",
       fail_at(1, HostStatus::kOutOfMemory),
       {"C:\\"},
       "Out of memory!",
       true},
      {"the host's memory gone inside DOS", fail_at(4, HostStatus::kOutOfMemory), {"C:\\"}, "Out of memory!", true},
      {"not one descriptor for a directory",
       fail_at(3, HostStatus::kOutOfDescriptors),
       {"C:\\"},
       "Too many open files!",
       true},
      {"the run's own memory gone inside DOS", bad_alloc_at(4), {"C:\\"}, "Out of memory!", true},
      {"a failed write",
       [](Drive& d) { d.memory.FailWrites(kOut, 0, 28); },
       {"C:\\"},
       "Cannot write the report: error 28",
       false},
      {"an output that takes nothing and says nothing",
       [](Drive& d) { d.memory.FailWrites(kOut, 0, 0); },
       {"C:\\"},
       "Cannot write the report: error 0",
       false},
  };
  for (const Case& c : cases) {
    for (HandleKind kind : {kFile, kDevice}) {
      SCOPED_TRACE(std::string(c.what) + (kind == kDevice ? " on a device" : " into a file"));
      Drive drive;
      drive.memory.SetHandleKind(kind);
      c.setup(drive);
      const Ending ending = drive.Run(c.args);
      EXPECT_EQ(ending.status, 1);
      EXPECT_EQ(ending.err, "\r\n" + c.message + "\r\n");
      EXPECT_EQ(ending.out, kind == kDevice && c.header_shown ? kHeader : "");
    }
  }
}

// What would stop a run but is not needed passes unnoticed: a typed base
// needs no working directory, and a stack that runs short only below the
// deepest level is never short.
TEST(Driver32, WhatARunDoesNotNeedCannotStopIt) {
  Drive typed;
  typed.memory.SetCurrentDirectory(std::nullopt);
  EXPECT_EQ(typed.Run({"C:\\"}).out, kGolden);

  Drive shallow;
  shallow.host.stack_gone_at_depth = 4;  // more searches than the golden tree ever holds open
  EXPECT_EQ(shallow.Run({"C:\\"}).out, kGolden);
}

}  // namespace
}  // namespace dirgauge
