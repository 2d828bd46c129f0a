// Two reports matched directory by directory: roots aligned whatever their
// paths, names matched below them, only the top of a gone subtree listed.
#include "dirgauge-map/growth.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/tests/report_text.h"

namespace {

using dgmap::testing::Line;

dgmap::DirTree Tree(const std::string& base, std::vector<Line> lines) {
  lines.at(0).name = base;
  return dgmap::testing::TreeOf(lines);
}

TEST(Growth, MatchesByNameBelowAlignedRoots) {
  const auto older = Tree(
      "/home/me", {{0, 100, ""}, {1, 60, "src"}, {2, 50, "old"}, {3, 10, "deep"}, {1, 30, "docs"}, {1, 10, "same"}});
  const auto newer =
      Tree("C:\\HOME\\ME", {{0, 120, ""}, {1, 10, "same"}, {1, 80, "src"}, {2, 5, "new"}, {1, 20, "Docs"}});
  const dgmap::Growth growth = dgmap::CompareTrees(older, newer);
  // newer: 0 root, 1 same, 2 src, 3 src\new, 4 Docs
  EXPECT_EQ(growth.older, (std::vector<std::int32_t>{0, 5, 1, dgmap::DirTree::kNone, dgmap::DirTree::kNone}));
  // Gone: src\old (not src\old\deep below it), and docs, which is not Docs.
  ASSERT_EQ(growth.gone.size(), 2u);
  EXPECT_EQ(growth.gone[0].parent, 0);
  EXPECT_EQ(older.name(static_cast<std::size_t>(growth.gone[0].older)), "docs");
  EXPECT_EQ(growth.gone[1].parent, 2);
  EXPECT_EQ(older.name(static_cast<std::size_t>(growth.gone[1].older)), "old");
}

// Names that differ only in a control byte print alike ("a?b"), so one
// parent can hold several children of one printed name. They are matched in
// report order, the first with the first.
TEST(Growth, MatchesSiblingsThatPrintAlikeInReportOrder) {
  const auto kNone = dgmap::DirTree::kNone;
  const auto tree = [](const std::vector<int>& sizes) {
    std::vector<Line> lines = {{0, 1000, ""}};
    for (const int size : sizes) lines.push_back({1, size, "a?b"});
    lines.push_back({2, 5, "in"});  // below the last of them
    return Tree("/t", lines);
  };
  struct Case {
    const char* what;
    std::vector<int> older, newer;
    std::vector<std::int32_t> matched;                        // of the newer tree, by index
    std::vector<std::pair<std::int32_t, std::int32_t>> gone;  // parent in the newer, index in the older
  };
  const std::vector<Case> cases = {
      {"two identical reports", {10, 20}, {10, 20}, {0, 1, 2, 3}, {}},
      {"three of a name", {10, 20, 30}, {10, 20, 30}, {0, 1, 2, 3, 4}, {}},
      // The last one's child moves with it: gone from the second, new in the third.
      {"one more in the newer", {10, 20}, {10, 20, 30}, {0, 1, 2, kNone, kNone}, {{2, 3}}},
      {"one fewer in the newer", {10, 20, 30}, {10, 20}, {0, 1, 2, kNone}, {{0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto older = tree(c.older);
    const auto newer = tree(c.newer);
    const dgmap::Growth growth = dgmap::CompareTrees(older, newer);
    EXPECT_EQ(growth.older, c.matched);
    std::vector<std::pair<std::int32_t, std::int32_t>> gone;
    for (const dgmap::GoneDirectory& g : growth.gone) gone.emplace_back(g.parent, g.older);
    EXPECT_EQ(gone, c.gone);
  }
}

}  // namespace
