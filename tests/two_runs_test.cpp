// Runs share nothing: a run started while another is in the middle of its
// scan gives the report it gives alone, and the first run then goes on to
// the report, or the stop, it gives alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "dirgauge/dirgauge.h"
#include "dirgauge16/dirgauge16.h"
#include "tests/support/forwarding_platform.h"
#include "tests/support/memory_platform.h"
#include "tests/support/memory_trees.h"

namespace dirgauge {
namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;

using Driver = std::function<int(Platform&, int, const char* const*)>;

struct Program {
  const char* name;
  Driver driver;
};

const Program kPrograms[] = {{"dirgauge", RunDirgauge}, {"dirgauge16", RunDirgauge16}};

struct Ending {
  int status = -1;
  std::string out;
  std::string err;
  friend bool operator==(const Ending&, const Ending&) = default;
};

Ending RunOn(const Driver& driver, Platform& host, MemoryPlatform& memory) {
  const char* const argv[] = {"dirgauge", "C:\\"};
  Ending ending;
  try {
    ending.status = driver(host, 2, argv);
  } catch (const MemoryPlatform::ExitCalled& exit) {
    ending.status = exit.status;
  }
  ending.out = memory.Output(kOut);
  ending.err = memory.Output(kErr);
  return ending;
}

// The second drive: another tree and another capacity than the golden one.
void MakeOtherDrive(MemoryPlatform& memory) {
  memory.AddRoot("C:");
  memory.SetCapacity(dfree{0, 300, 512, 4});
  memory.AddDirectory("C:\\WORK");
  memory.AddFile("C:\\WORK\\NOTES.TXT", 3000);
  memory.AddDirectory("C:\\WORK\\OLD");
  memory.AddFile("C:\\WORK\\OLD\\A.TXT", 1000);
  memory.AddFile("C:\\README", 6000);
}

struct FirstDrive {
  const char* what;
  std::function<void(MemoryPlatform&)> bend;  // applied to the golden drive
};

void MakeFirstDrive(MemoryPlatform& memory, const FirstDrive& drive) {
  memory.AddRoot("C:");
  memory.SetCapacity(dfree{0, 1000, 512, 2});
  testing::AddGoldenTree(memory);
  drive.bend(memory);
}

// Starts a run of its own on the other drive when the first run opens its
// third search: by then the first holds two levels of its scan open.
class HostThatStartsARun final : public testing::ForwardingPlatform {
 public:
  HostThatStartsARun(MemoryPlatform& inner, std::function<void()> start)
      : ForwardingPlatform(inner), start_(std::move(start)) {}
  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override {
    if (++searches_ == 3) start_();
    return ForwardingPlatform::FindFirst(pattern, rec, attrib);
  }

 private:
  std::function<void()> start_;
  int searches_ = 0;
};

TEST(TwoRuns, ARunInsideAnotherKeepsBothReportsAndStopsApart) {
  const FirstDrive drives[] = {
      {"a complete run", [](MemoryPlatform&) {}},
      {"a drive of 0 bytes",
       [](MemoryPlatform& m) {
         m.SetCapacity(dfree{0, 0, 512, 2});
       }},
      {"a write that fails after the scan", [](MemoryPlatform& m) { m.FailWrites(kOut, 300, 28); }},
  };
  for (const Program& program : kPrograms) {
    MemoryPlatform other_alone;
    MakeOtherDrive(other_alone);
    const Ending other_expected = RunOn(program.driver, other_alone, other_alone);
    for (const FirstDrive& drive : drives) {
      SCOPED_TRACE(std::string(program.name) + ", " + drive.what);
      MemoryPlatform alone;
      MakeFirstDrive(alone, drive);
      const Ending expected = RunOn(program.driver, alone, alone);

      MemoryPlatform first;
      MakeFirstDrive(first, drive);
      MemoryPlatform other;
      MakeOtherDrive(other);
      Ending inner;
      HostThatStartsARun host(first, [&] { inner = RunOn(program.driver, other, other); });
      const Ending outer = RunOn(program.driver, host, first);

      EXPECT_EQ(inner, other_expected);
      EXPECT_EQ(outer, expected);
      EXPECT_NE(inner.out, outer.out);
    }
  }
}

}  // namespace
}  // namespace dirgauge
