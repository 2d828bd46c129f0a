// Both programs under limits on their address space and stack (`ulimit -v`,
// `prlimit --as`, `ulimit -s`): the scan's stack, the workers and the tree
// share what the limit leaves. Each run ends with the report it gives
// without limits, or with the edition's documented stop; never with a
// signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/report_lines.h"
#include "tests/support/run_program.h"
#include "tests/support/sanitized.h"

namespace dirgauge::testing {
namespace {

// Long enough that a hang is one and not a slow machine.
constexpr unsigned kPatience = 120;

struct Shape {
  const char* what;
  const char* dir;
  int depth;
  std::size_t name_length;
};

// Deep enough that the scan's stack matters and the paths cost memory; the
// long names keep the report (quadratic in depth) to a few megabytes.
constexpr Shape kChains[] = {
    {"a 2,000-level chain of 8-byte names", "short", 2000, 8},
    {"a 300-level chain of 255-byte names", "long", 300, 255},
};

struct Outcome {
  int status;
  std::string out;
};

class AddressLimitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new FixtureTree;
    for (const Shape& shape : kChains) {
      tree_->Dir(shape.dir);
      tree_->Chain(shape.dir, shape.depth, std::string(shape.name_length, 'n'));
    }
    unlimited_ = new std::vector<Outcome>;
    for (const Shape& shape : kChains) {
      for (const Edition& edition : Editions()) {
        const ProgramRun run = RunProgram(edition.program, {tree_->Path(shape.dir)}, {.time_limit = kPatience});
        ASSERT_EQ(run.signal, 0) << edition.name << ": " << run.err;
        unlimited_->push_back({run.status, run.out});
      }
    }
  }

  static void TearDownTestSuite() {
    delete unlimited_;
    delete tree_;
  }

  // Runs every edition on every chain under `options`.
  static void ExpectTheReportOrAStop(const RunOptions& options) {
    const std::vector<Edition> editions = Editions();
    std::size_t reference = 0;
    for (const Shape& shape : kChains) {
      for (const Edition& edition : editions) {
        SCOPED_TRACE(edition.name + " on " + shape.what);
        const Outcome& expected = (*unlimited_)[reference++];
        const ProgramRun run = RunProgram(edition.program, {tree_->Path(shape.dir)}, options);
        if (run.err.find("error while loading shared libraries") != std::string::npos) continue;
        ASSERT_EQ(run.signal, 0) << run.err;
        if (run.status == expected.status && run.out == expected.out) continue;
        if (edition.short_names) {
          EXPECT_EQ(run.status, 203) << run.out;
          EXPECT_NE(run.out.find("Runtime error 203 at 0000:"), std::string::npos) << run.out;
        } else {
          EXPECT_EQ(run.status, 1) << FirstDifference(expected.out, run.out);
          EXPECT_TRUE(run.err == "\r\nOut of memory!\r\n" || run.err == "\r\nStack Overflow!\r\n") << run.err;
        }
      }
    }
  }

  static FixtureTree* tree_;
  static std::vector<Outcome>* unlimited_;  // per chain, per edition
};

FixtureTree* AddressLimitTest::tree_ = nullptr;
std::vector<Outcome>* AddressLimitTest::unlimited_ = nullptr;

TEST_F(AddressLimitTest, DeepChainsGiveTheReportOrAStopUnderEveryLimit) {
  if (kUnderEmulation) GTEST_SKIP() << kAddressLimitUnderEmulation;
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than these limits allow";
  const long kMiB = 1L << 20;
  const struct {
    const char* what;
    long address_space;
    long stack;
    bool threads;
  } cases[] = {
      {"prlimit --as=16384000", 16384000, -1, true},
      {"prlimit --as=20000000", 20000000, -1, true},
      {"prlimit --as=24000000", 24000000, -1, true},
      {"prlimit --as=32000000", 32000000, -1, true},
      {"prlimit --as=100000000", 100000000, -1, true},
      {"ulimit -v 30000 -s 8192", 30000L * 1024, 8 * kMiB, true},
      {"ulimit -v 30000 -s 256", 30000L * 1024, 256 * 1024, true},
      {"ulimit -v 30000 -s unlimited", 30000L * 1024, kUnlimited, true},
      {"ulimit -v 30000 -s unlimited, no thread granted", 30000L * 1024, kUnlimited, false},
      {"prlimit --as=24000000, no thread granted", 24000000, -1, false},
      {"prlimit --as=100000000, no thread granted", 100000000, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options{.address_space_limit = c.address_space, .stack_limit = c.stack, .time_limit = kPatience};
    if (!c.threads) options.environment = {"LD_PRELOAD=" STARVE_SHIM_PATH, "DG_SHIM_NO_THREADS=1"};
    ExpectTheReportOrAStop(options);
  }
}

// A tree that needs some 13 MB, under limits that leave hundreds of
// megabytes once the scan's stack and the workers have what they ask for:
// the whole report, every time.
TEST(AddressLimitWideTreeTest, ATreeThatFitsUnderTheLimitGivesTheReport) {
  if (kUnderEmulation) GTEST_SKIP() << kAddressLimitUnderEmulation;
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than these limits allow";
  FixtureTree tree;
  for (int top = 0; top < 20; ++top) {
    const std::string dir = "top" + std::to_string(top);
    tree.Dir(dir);
    for (int sub = 0; sub < 1000; ++sub) {
      tree.Dir(dir + "/d" + std::to_string(sub));
      tree.File(dir + "/d" + std::to_string(sub) + "/f", sub % 7);
    }
  }
  const ProgramRun unlimited = RunProgram(DIRGAUGE_PATH, {tree.Root()}, {.time_limit = kPatience});
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  for (long mebibytes : {400L, 540L, 560L, 580L, 600L, 620L, 640L}) {
    SCOPED_TRACE("prlimit --as=" + std::to_string(mebibytes) + "MiB");
    const ProgramRun run =
        RunProgram(DIRGAUGE_PATH, {tree.Root()}, {.address_space_limit = mebibytes << 20, .time_limit = kPatience});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstDifference(unlimited.out, run.out), "");
  }
}

}  // namespace
}  // namespace dirgauge::testing
