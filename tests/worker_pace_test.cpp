// The number of workers reading directories, as the scan's measured rate
// moves it: hosts modelled as the rate each number of workers gives.
#include "platform/posix/read_ahead/worker_pace.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dirgauge {
namespace {

using Host = std::function<double(unsigned workers)>;

// The count the pace holds most often over `windows` windows after
// `settle` windows of settling in.
unsigned HeldMostOften(WorkerPace& pace, const Host& host, int settle, int windows) {
  for (int i = 0; i < settle; ++i) pace.Measured(host(pace.Allowed()));
  std::map<unsigned, int> held;
  for (int i = 0; i < windows; ++i) ++held[pace.Measured(host(pace.Allowed()))];
  unsigned most = 0;
  for (const auto& [count, times] : held) {
    if (most == 0 || times > held[most]) most = count;
  }
  return most;
}

TEST(WorkerPace, SettlesWhereAnotherWorkerNoLongerMakesTheScanFaster) {
  struct Case {
    const char* what;
    unsigned workers;
    Host host;
    unsigned settled;
  };
  const Case cases[] = {
      {"every worker helps", 15, [](unsigned n) { return 100.0 * n; }, 15},
      // Steps of 7, 10, 15: ten gives 840 of the best 900, fifteen less.
      {"the kernel is the limit past nine", 15, [](unsigned n) { return n <= 9 ? 100.0 * n : 900.0 - 60 * (n - 9); },
       10},
      {"the scan is the limit: no worker helps", 15, [](unsigned) { return 500.0; }, 1},
      {"gains too small to tell from noise", 15, [](unsigned n) { return 500.0 + n; }, 1},
      {"two workers, both help", 2, [](unsigned n) { return 100.0 * n; }, 2},
      {"one worker", 1, [](unsigned n) { return 100.0 * n; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerPace pace(c.workers);
    EXPECT_LE(pace.Allowed(), c.workers);
    EXPECT_GE(pace.Allowed(), 1U);
    EXPECT_EQ(HeldMostOften(pace, c.host, 50, 500), c.settled);
  }
}

// A tree whose first part keeps the scan busy and whose later part has
// directories to spare: the count climbs again, and comes back down when
// the workers no longer help.
TEST(WorkerPace, FollowsTheTreeAsItsShapeChanges) {
  WorkerPace pace(15);
  const Host flat = [](unsigned) { return 500.0; };
  const Host rising = [](unsigned n) { return 100.0 * n; };
  EXPECT_EQ(HeldMostOften(pace, flat, 50, 200), 1U);
  EXPECT_EQ(HeldMostOften(pace, rising, 60, 200), 15U);
  EXPECT_EQ(HeldMostOften(pace, flat, 100, 200), 1U);
}

// Climbing takes a window a step, so a run of a few milliseconds already
// has the workers that help.
TEST(WorkerPace, ClimbsInFewWindows) {
  WorkerPace pace(64);
  int windows = 0;
  while (pace.Allowed() < 64 && windows < 100) {
    pace.Measured(100.0 * pace.Allowed());
    ++windows;
  }
  EXPECT_EQ(pace.Allowed(), 64U);
  EXPECT_LE(windows, 12);
}

}  // namespace
}  // namespace dirgauge
