// The DOS edition's report file on an in-memory output: which writes reach
// the host, and where a failed one stops the run.
#include "dirgauge16/report_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dirgauge16/runtime_error.h"
#include "tests/support/dos_ending.h"
#include "tests/support/memory_platform.h"

namespace dirgauge::testing {
namespace {

constexpr int kOut = 1;

TEST(ReportFile, OnAFileOnlyFullBlocksAndTheCloseReachTheHost) {
  MemoryPlatform memory;
  memory.SetHandleKind(HandleKind::kFileOrPipe);
  ReportFile file(memory);
  file.Write(std::string(100, 'a'), place::kWriteSize);
  EXPECT_TRUE(memory.Writes(kOut).empty());
  file.WriteLine(std::string(200, 'b'), place::kWritePath);
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{128, 128}));
  file.Close(place::kCloseReport);
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{128, 128, 46}));
  EXPECT_EQ(memory.Output(kOut), std::string(100, 'a') + std::string(200, 'b') + "\r\n");
}

TEST(ReportFile, OnACharacterDeviceEveryStatementGoesOutAtItsEnd) {
  MemoryPlatform memory;
  memory.SetHandleKind(HandleKind::kCharacterDevice);
  ReportFile file(memory);
  file.Write("abc", place::kWriteSize);
  file.WriteLine(std::string(200, 'b'), place::kWritePath);  // fills the buffer once on the way
  file.Write("", place::kWriteShareOfParent);                // nothing to send, nothing sent
  file.Close(place::kCloseReport);
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{3, 128, 74}));
}

// Statements of 100, 300 and 10 bytes at places P1, P2, P3, then the close;
// the host writing each block by itself, holding two blocks, or holding all.
// Where the host holds blocks, it writes fewer times, but every ending is
// the same: the same bytes, the same number at the same place.
TEST(ReportFile, AFailedWriteStopsAtTheCheckOfItsStatement) {
  constexpr CodePlace kP1{0x0001, 0x0001};
  constexpr CodePlace kP2{0x0001, 0x0002};
  constexpr CodePlace kP3{0x0001, 0x0003};
  struct Case {
    const char* what;
    HandleKind kind;
    std::size_t fail_after;
    int error;
    std::optional<int> status;  // nullopt: the run goes on to the end
    CodePlace place;
    std::size_t written;
    std::size_t requests;  // writes the host was asked for before the message
  };
  const HandleKind kFile = HandleKind::kFileOrPipe;
  const HandleKind kDevice = HandleKind::kCharacterDevice;
  const Case cases[] = {
      {"a file that takes nothing is full", kFile, 0, 0, 101, kP2, 0, 1},
      {"the rest of a failed statement is not sent", kFile, 256, 0, 101, kP2, 256, 3},
      {"the last block goes at the close", kFile, 400, 0, 101, place::kCloseReport, 400, 4},
      {"a torn last block is a full disk too", kFile, 405, 0, 101, place::kCloseReport, 405, 4},
      {"the host's code wins over 101", kFile, 400, 5, 5, place::kCloseReport, 400, 4},
      {"a device refusing a block", kDevice, 100, 6, 6, kP2, 100, 2},
      {"a device taking less is no error", kDevice, 150, 0, std::nullopt, {}, 150, 5},
  };
  for (const std::size_t held : {std::size_t{0}, std::size_t{256}, std::size_t{65536}})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + std::string(", the host holding ") + std::to_string(held) + " bytes");
      MemoryPlatform memory;
      memory.SetHandleKind(c.kind);
      memory.FailWrites(kOut, c.fail_after, c.error);
      memory.HoldUpTo(held);
      Watched host(memory);
      const Ending ending = Finish(
          [&] {
            ReportFile file(host);
            file.Write(std::string(100, '1'), kP1);
            file.Write(std::string(300, '2'), kP2);
            file.Write(std::string(10, '3'), kP3);
            file.Close(place::kCloseReport);
            return 0;
          },
          host);
      EXPECT_EQ(memory.Output(kOut).size(), c.written);
      const bool one_by_one = held == 0 || c.kind == kDevice;
      if (c.status) {
        EXPECT_EQ(ending.status, *c.status);
        EXPECT_EQ(ending.message, RunErrorMessage(*c.status, c.place));
        if (one_by_one) {
          EXPECT_EQ(memory.Writes(kOut).size(), c.requests + 1);
        }
      } else {
        EXPECT_EQ(ending.status, 0);
        if (one_by_one) {
          EXPECT_EQ(memory.Writes(kOut).size(), c.requests);
        }
      }
    }
}

// Held blocks go out in one write each time the host's room is full, at the
// end of the header (SendHeld) and at the close.
TEST(ReportFile, AHostThatHoldsBlocksWritesThemTogether) {
  MemoryPlatform memory;
  memory.SetHandleKind(HandleKind::kFileOrPipe);
  memory.HoldUpTo(256);
  ReportFile file(memory);
  file.Write(std::string(300, 'a'), place::kWriteSize);
  EXPECT_TRUE(memory.Writes(kOut).empty());
  file.Write(std::string(300, 'b'), place::kWriteSize);
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{256}));
  file.SendHeld();
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{256, 256}));
  file.Close(place::kCloseReport);
  EXPECT_EQ(memory.Writes(kOut), (std::vector<std::size_t>{256, 256, 88}));
  EXPECT_EQ(memory.Output(kOut), std::string(300, 'a') + std::string(300, 'b'));
}

}  // namespace
}  // namespace dirgauge::testing
