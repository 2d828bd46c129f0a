// The largest changes anywhere: each change at the directory that holds it,
// so that a new directory deep down is not hidden behind its parents' net
// change, and the rows add up to the change of the base.
#include "dirgauge-map/changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirgauge-map/tests/report_text.h"

namespace {

using dgmap::ChangeKind;
using dgmap::DirTree;
using dgmap::testing::Line;
using dgmap::testing::TreeOf;

// A row as "kind path change", the path that of the newer tree (of the
// older for a gone directory).
std::vector<std::string> Described(const DirTree& older, const DirTree& newer, const std::vector<dgmap::Change>& rows) {
  std::vector<std::string> text;
  for (const dgmap::Change& row : rows) {
    const char* kind = row.kind == ChangeKind::kNew ? "new " : row.kind == ChangeKind::kGone ? "gone " : "";
    const std::string path = row.kind == ChangeKind::kGone ? older.path(static_cast<std::size_t>(row.older))
                                                           : newer.path(static_cast<std::size_t>(row.newer));
    text.push_back(kind + path + " " + std::to_string(row.change()));
  }
  return text;
}

std::int64_t Total(const DirTree& tree) { return tree.empty() ? 0 : tree.bytes(0); }

TEST(Changes, ANewDirectoryDeepDownComesBeforeItsParentsNetChange) {
  // var\log's own files shrank by 62 while a new directory of 186 came
  // below it: var and the base grew by 124 net, and hold nothing themselves.
  const DirTree older = TreeOf({{0, 100, "/t"}, {1, 100, "var"}, {2, 100, "log"}});
  const DirTree newer = TreeOf({{0, 224, "/t"}, {1, 224, "var"}, {2, 224, "log"}, {3, 186, "big"}});
  const auto rows = dgmap::LargestChanges(older, newer, dgmap::CompareTrees(older, newer));
  EXPECT_EQ(Described(older, newer, rows),
            (std::vector<std::string>{"new /t\\var\\log\\big 186", "/t\\var\\log -62", "/t 0", "/t\\var 0"}));
}

TEST(Changes, RowsAddUpToTheBasesChange) {
  struct Case {
    const char* what;
    std::vector<Line> older, newer;
    std::vector<std::string> largest;
  };
  const std::vector<Case> cases = {
      {"a subtree gone and one new, each shown once at its top",
       {{0, 70, "/t"}, {1, 60, "old"}, {2, 50, "deep"}, {3, 40, "deeper"}, {1, 10, "keep"}},
       {{0, 45, "/t"}, {1, 10, "keep"}, {1, 35, "new"}, {2, 30, "in"}},
       {"gone /t\\old -60", "new /t\\new 35", "/t 0", "/t\\keep 0"}},
      {"own files of the base and of a child, grown and shrunk",
       {{0, 100, "/t"}, {1, 40, "a"}},
       {{0, 90, "/t"}, {1, 50, "a"}},
       {"/t -20", "/t\\a 10"}},
      {"ties keep report order, a gone directory just after the one it was in",
       {{0, 30, "/t"}, {1, 10, "x"}, {2, 10, "gone"}, {1, 0, "y"}},
       {{0, 30, "/t"}, {1, 0, "x"}, {1, 10, "y"}, {1, 10, "new"}, {2, 10, "below"}},
       {"/t -10", "gone /t\\x\\gone -10", "/t\\y 10", "new /t\\new 10", "/t\\x 0"}},
      {"a rename is a gone and a new directory",
       {{0, 5, "/t"}, {1, 5, "a"}},
       {{0, 5, "/t"}, {1, 5, "b"}},
       {"gone /t\\a -5", "new /t\\b 5", "/t 0"}},
      {"nothing changed", {{0, 5, "/t"}, {1, 5, "a"}}, {{0, 5, "/u"}, {1, 5, "a"}}, {"/u 0", "/u\\a 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DirTree older = TreeOf(c.older);
    const DirTree newer = TreeOf(c.newer);
    const dgmap::Growth growth = dgmap::CompareTrees(older, newer);
    const auto rows = dgmap::LargestChanges(older, newer, growth);
    EXPECT_EQ(Described(older, newer, rows), c.largest);
    std::int64_t sum = 0;
    for (const dgmap::Change& row : rows) sum += row.change();
    EXPECT_EQ(sum, Total(newer) - Total(older));
  }
}

// A report that holds no directory (cut before its base's line) against
// one that does: the base itself is the one new or gone row.
TEST(Changes, ABaseInOneReportOnly) {
  const DirTree empty;
  const DirTree tree = TreeOf({{0, 7, "/t"}, {1, 7, "a"}});
  const auto grown = dgmap::ChangesAnywhere(empty, tree, dgmap::CompareTrees(empty, tree));
  EXPECT_EQ(Described(empty, tree, grown), std::vector<std::string>{"new /t 7"});
  const auto gone = dgmap::ChangesAnywhere(tree, empty, dgmap::CompareTrees(tree, empty));
  EXPECT_EQ(Described(tree, empty, gone), std::vector<std::string>{"gone /t -7"});
  EXPECT_TRUE(dgmap::ChangesAnywhere(empty, empty, dgmap::CompareTrees(empty, empty)).empty());
}

}  // namespace
