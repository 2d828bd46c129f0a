// Reading directories ahead on many threads changes how soon a report comes,
// never what it says: the same bytes with many workers as with none (one
// CPU), for both editions.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {
namespace {

// Hidden entries, links, hard links across directories (counted where the
// scan meets them first), odd names, a directory large enough to have its
// statx calls shared out, and a broom deeper than the descriptors allowed.
void BuildAwkwardTree(const FixtureTree& tree, int broom_depth) {
  for (int top = 0; top < 12; ++top) {
    const std::string dir = "top" + std::to_string(top);
    tree.Dir(dir);
    tree.File(dir + "/f", 100 + top);
    tree.File(dir + "/.hidden", 7);
    tree.Dir(dir + "/.dotdir");
    tree.File(dir + "/.dotdir/x", 1000);
    for (int sub = 0; sub < 4; ++sub) {
      const std::string child = dir + "/sub " + std::to_string(sub) + (sub == 2 ? "\x1b\n" : "");
      tree.Dir(child);
      tree.File(child + "/g", 10 * sub + 1);
    }
  }
  tree.File("shared", 4096);
  tree.HardLink("shared", "top3/shared-again");
  tree.HardLink("shared", "top9/sub 1/shared-thrice");
  tree.Symlink("top1/up", "..");
  tree.Symlink("top2/to-top3", "../top3");
  tree.Dir("big");
  for (int i = 0; i < 1500; ++i) tree.File("big/file" + std::to_string(i), i);
  tree.Dir("caf\xc3\xa9");
  std::string level = "broom";
  tree.Dir(level);
  for (int depth = 0; depth < broom_depth; ++depth) {
    tree.File(level + "/leaf", depth);
    tree.Dir(level + "/side");
    level += "/d";
    tree.Dir(level);
  }
}

TEST(ReadAheadTest, TheReportIsTheSameWithManyWorkersAndWithNone) {
  FixtureTree tree;
  BuildAwkwardTree(tree, 120);
  // Few descriptors: the broom is deeper than the scan may keep open.
  const RunOptions many{.open_files_limit = 64};
  const RunOptions none{.open_files_limit = 64, .one_cpu = true};
  const ProgramRun parallel = RunProgram(DIRGAUGE_PATH, {tree.Root()}, many);
  const ProgramRun serial = RunProgram(DIRGAUGE_PATH, {tree.Root()}, none);
  ASSERT_EQ(parallel.status, 0) << parallel.err;
  ASSERT_EQ(serial.status, 0) << serial.err;
  EXPECT_EQ(parallel.out, serial.out);
  const std::string lines = ReferenceLines32(tree.Root(), tree.Root(), CapacityOf("."));
  EXPECT_EQ(parallel.out, ReferenceHeader32(tree.Root()) + lines + ReferenceRule32());
}

TEST(ReadAheadTest, TheDosReportIsTheSameWithManyWorkersAndWithNone) {
  FixtureTree tree;
  BuildAwkwardTree(tree, 20);
  const ProgramRun parallel = RunProgram(DIRGAUGE16_PATH, {tree.Root()});
  const ProgramRun serial = RunProgram(DIRGAUGE16_PATH, {tree.Root()}, {.one_cpu = true});
  ASSERT_EQ(parallel.status, 0) << parallel.out;
  EXPECT_EQ(parallel.out, serial.out);
  EXPECT_EQ(serial.status, 0);
}

}  // namespace
}  // namespace dirgauge::testing
