// What the Windows tests take from Wine itself: a start-up that failed is
// told apart from anything the programs say.
#include "tests/windows/wine.h"

#include <gtest/gtest.h>

#include <string>

namespace dirgauge::testing {
namespace {

TEST(WineTest, OnlyWinesOwnStartUpMessagesCountAsAFailedStart) {
  struct Case {
    const char* err;
    std::size_t out_bytes;
    bool failed_start;
  };
  const Case cases[] = {
      {"wine: failed to open \"dirgauge.exe\": c0000135\n", 0, true},
      {"wine client error:5c: read: Connection reset by peer\n", 0, true},
      {"wineserver: could not save registry branch\nwine: could not load kernel32.dll\n", 0, true},
      {"\r\nCannot write the report: Disk full.\r\n", 0, false},  // the program's own
      {"", 0, false},
      {"wine: failed to open \"dirgauge.exe\": c0000135\n", 10, false},  // the program ran
      {"Cannot read wine: the directory\r\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(WineCouldNotStart({.err = c.err, .out_bytes = c.out_bytes}), c.failed_start);
  }
}

// A program Wine cannot even open ends with Wine's message, taken as the
// failed start it is; the run returned is that of the last start.
TEST(WineTest, AStartWineCannotMakeReturnsItsMessage) {
  const ProgramRun run = RunUnderWine("/nonexistent/missing.exe", {});
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(WineCouldNotStart(run)) << run.err;
}

}  // namespace
}  // namespace dirgauge::testing
