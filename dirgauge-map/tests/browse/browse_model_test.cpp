// The browser without a terminal: the rows of a directory and their orders,
// walking in and out, the growth view's rows, and the search by path.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/model.h"
#include "dirgauge-map/browse/search.h"
#include "dirgauge-map/tests/report_text.h"

namespace {

using dgmap::DirTree;
using dgmap::browse::Browser;
using dgmap::browse::Change;
using dgmap::browse::FindPaths;
using dgmap::browse::Measure;
using dgmap::browse::Model;
using dgmap::browse::Place;
using dgmap::browse::Row;
using dgmap::browse::RowKind;
using dgmap::testing::TreeOf;

std::vector<Place> Found(const Model& model, std::string_view text) {
  std::vector<Place> found;
  FindPaths(model, text, [&](Place place) { found.push_back(place); });
  return found;
}

// /usr: lib 600 (own 100; python 500 with site-packages 450), share 250
// (own 250), Bin 250 (own 250: ties share), local 0; own files 100.
DirTree Usr() {
  return TreeOf({{0, 1200, "/usr"},
                 {1, 600, "lib"},
                 {2, 500, "python"},
                 {3, 450, "site-packages"},
                 {1, 250, "share"},
                 {1, 250, "Bin"},
                 {1, 0, "local"}});
}

// What a row shows: the name (own files: "*") and the bytes after.
std::vector<std::string> Shown(const Browser& browser) {
  std::vector<std::string> shown;
  for (const Row& row : browser.current().rows) {
    const std::string name = row.kind == RowKind::OwnFiles ? "*" : std::string(browser.model().Name(row.place));
    shown.push_back(name + " " + std::to_string(browser.model().After(row, browser.measure())));
  }
  return shown;
}

std::string SelectedName(const Browser& browser) {
  const Row row = browser.selected();
  return row.kind == RowKind::OwnFiles ? "*" : std::string(browser.model().Name(row.place));
}

TEST(BrowseRows, LargestFirstWithTheOwnFilesAsARowAndTiesInReportOrder) {
  const DirTree usr = Usr();
  const Model model(usr);
  Browser browser(model);
  EXPECT_EQ(Shown(browser), (std::vector<std::string>{"lib 600", "share 250", "Bin 250", "* 100", "local 0"}));
}

TEST(BrowseRows, OrdersCycleAndKeepTheSelectedRow) {
  const DirTree usr = Usr();
  const Model model(usr);
  Browser browser(model);
  browser.Move(2);  // Bin
  browser.CycleSort();
  EXPECT_EQ(browser.sort_key(), dgmap::browse::SortKey::Name);
  // Own files first, then by name with case aside.
  EXPECT_EQ(Shown(browser), (std::vector<std::string>{"* 100", "Bin 250", "lib 600", "local 0", "share 250"}));
  EXPECT_EQ(SelectedName(browser), "Bin");
  browser.CycleSort();  // one report: no order by change
  EXPECT_EQ(browser.sort_key(), dgmap::browse::SortKey::Size);
  EXPECT_EQ(SelectedName(browser), "Bin");

  browser.ToggleMeasure();  // own bytes: lib keeps 100 of its 600
  EXPECT_EQ(Shown(browser), (std::vector<std::string>{"share 250", "Bin 250", "lib 100", "* 100", "local 0"}));
  EXPECT_EQ(SelectedName(browser), "Bin");
}

TEST(BrowseRows, EnterAndLeaveComeBackToTheRowLeft) {
  const DirTree usr = Usr();
  const Model model(usr);
  Browser browser(model);
  EXPECT_FALSE(browser.Leave());  // the base has nothing above it
  ASSERT_TRUE(browser.Enter());   // lib
  EXPECT_EQ(Shown(browser), (std::vector<std::string>{"python 500", "* 100"}));
  ASSERT_TRUE(browser.Enter());  // python
  ASSERT_TRUE(browser.Enter());  // site-packages: only its own files
  EXPECT_EQ(Shown(browser), (std::vector<std::string>{"* 450"}));
  EXPECT_FALSE(browser.Enter());  // the own files are no directory
  ASSERT_TRUE(browser.Leave());
  ASSERT_TRUE(browser.Leave());
  browser.Move(1);  // lib's own files
  ASSERT_TRUE(browser.Leave());
  EXPECT_TRUE(browser.at_root());
  EXPECT_EQ(SelectedName(browser), "lib");
  browser.Move(100);  // stops at the ends
  EXPECT_EQ(SelectedName(browser), "local");
  browser.Move(-100);
  EXPECT_EQ(SelectedName(browser), "lib");
}

// Between two reports: src grew, docs shrank, logs is new, cache is gone
// (with its subdirectory, which is no row of the base), the own files grew.
class GrowthRows : public ::testing::Test {
 protected:
  DirTree older = TreeOf(
      {{0, 1000, "/srv"}, {1, 300, "src"}, {1, 400, "docs"}, {1, 250, "cache"}, {2, 200, "thumbs"}, {1, 40, "same"}});
  DirTree newer = TreeOf({{0, 1210, "/srv"}, {1, 40, "same"}, {1, 700, "src"}, {1, 380, "docs"}, {1, 30, "logs"}});
  Model model{older, newer};
};

struct GrowthRow {
  std::string name;
  std::int64_t before;
  std::int64_t after;
  Change change;
  bool operator==(const GrowthRow&) const = default;
};

std::vector<GrowthRow> GrowthShown(const Browser& browser) {
  std::vector<GrowthRow> shown;
  const Model& model = browser.model();
  for (const Row& row : browser.current().rows) {
    const std::string name = row.kind == RowKind::OwnFiles ? "*" : std::string(model.Name(row.place));
    shown.push_back({name, model.Before(row, browser.measure()), model.After(row, browser.measure()),
                     model.ChangeOf(row, browser.measure())});
  }
  return shown;
}

TEST_F(GrowthRows, LargestChangeFirstWithNewAndGoneMarked) {
  Browser browser(model);
  EXPECT_EQ(browser.sort_key(), dgmap::browse::SortKey::Change);
  EXPECT_EQ(GrowthShown(browser), (std::vector<GrowthRow>{
                                      {"src", 300, 700, Change::Grown},
                                      {"cache", 250, 0, Change::Gone},
                                      {"*", 10, 60, Change::Grown},
                                      {"logs", 0, 30, Change::New},
                                      {"docs", 400, 380, Change::Shrunk},
                                      {"same", 40, 40, Change::Same},
                                  }));
  // A gone directory can be entered: what it held is gone too.
  browser.Move(1);
  ASSERT_TRUE(browser.Enter());
  EXPECT_EQ(GrowthShown(browser),
            (std::vector<GrowthRow>{{"thumbs", 200, 0, Change::Gone}, {"*", 50, 0, Change::Gone}}));
  // The sizes in the newer report, then names, then the change again.
  ASSERT_TRUE(browser.Leave());
  browser.CycleSort();
  EXPECT_EQ(browser.sort_key(), dgmap::browse::SortKey::Size);
  EXPECT_EQ(GrowthShown(browser).front().name, "src");
  EXPECT_EQ(GrowthShown(browser).back().name, "cache");
  browser.CycleSort();
  browser.CycleSort();
  EXPECT_EQ(browser.sort_key(), dgmap::browse::SortKey::Change);
}

// The page's rule for paths: `/` and `\` both separate, ASCII case aside.
TEST(BrowseSearch, FindsPathsWhereTheTextEndsInTheirOwnName) {
  const DirTree usr = TreeOf({{0, 1000, "/usr"},
                              {1, 600, "lib"},
                              {2, 500, "python3"},
                              {3, 450, "site-packages"},
                              {4, 10, "lib"},
                              {1, 300, "share"},
                              {2, 5, "Python3"},
                              {1, 50, "x\\y"},
                              {1, 20, "ab"},
                              {2, 10, "cd"},
                              {3, 5, "e\\f"}});
  const Model model(usr);
  struct Case {
    const char* text;
    std::vector<std::string> paths;  // as printed, in report order
  };
  const std::vector<Case> cases = {
      // Within a name: the directories below a hit are no hits of their own.
      {"lib", {"/usr\\lib", "/usr\\lib\\python3\\site-packages\\lib"}},
      {"PYTHON", {"/usr\\lib\\python3", "/usr\\share\\Python3"}},
      // Across names, with either separator, the base's own included.
      {"lib/python", {"/usr\\lib\\python3"}},
      {"lib\\python", {"/usr\\lib\\python3"}},
      {"/usr/share", {"/usr\\share"}},
      {"3/site-packages/l", {"/usr\\lib\\python3\\site-packages\\lib"}},
      // A `\` in a name separates as well.
      {"x/y", {"/usr\\x\\y"}},
      {"cd/e/f", {"/usr\\ab\\cd\\e\\f"}},
      {"ab/cd", {"/usr\\ab\\cd"}},  // not e\f below it, though it holds a separator
      {"nowhere", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> paths;
    for (const Place& place : Found(model, c.text)) paths.push_back(usr.path(static_cast<std::size_t>(place.index)));
    EXPECT_EQ(paths, c.paths);
  }
}

// A DOS report's base is C: alone, with no separator in it.
TEST(BrowseSearch, ABaseWithoutASeparatorIsAPathLikeAnyOther) {
  const DirTree dos = TreeOf({{0, 100, "C:"}, {1, 60, "DOS"}, {2, 10, "C"}});
  const Model model(dos);
  for (const auto& [text, count] : std::vector<std::pair<const char*, std::size_t>>{
           {"c:/", 1}, {"C:\\dos", 1}, {"c", 2}, {"dos/c", 1}, {"x/c:", 0}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Found(model, text).size(), count);
  }
}

// As the page has it, letters beyond ASCII match in either case too (in
// the terminal's UTF-8 locale); bytes that are no UTF-8 match only
// themselves.
TEST(BrowseSearch, LettersBeyondAsciiMatchInEitherCase) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const DirTree home = TreeOf({{0, 100, "/home"},
                               {1, 50, "\xc3\x89t\xc3\xa9"},  // Été
                               {2, 40, "Photos"},
                               {1, 30, "\xd0\x94\xd0\x9e\xd0\x9a"},  // ДОК
                               {1, 20, "bad\xff"}});
  const Model model(home);
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"\xc3\xa9t\xc3\xa9", {"/home\\\xc3\x89t\xc3\xa9"}},                     // été
      {"\xc3\x89T\xc3\x89/photos", {"/home\\\xc3\x89t\xc3\xa9\\Photos"}},      // ÉTÉ/photos
      {"home/\xd0\xb4\xd0\xbe\xd0\xba", {"/home\\\xd0\x94\xd0\x9e\xd0\x9a"}},  // home/док
      {"d\xff", {"/home\\bad\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> paths;
    for (const Place& place : Found(model, c.text)) paths.push_back(home.path(static_cast<std::size_t>(place.index)));
    EXPECT_EQ(paths, c.paths);
  }
  (void)std::setlocale(LC_CTYPE, "C");
}

TEST(BrowseSearch, HitsGoLargestFirstIntoTheDirectoryHoldingThem) {
  const DirTree usr = TreeOf({{0, 1000, "/usr"},
                              {1, 100, "small-cache"},
                              {1, 800, "lib"},
                              {2, 700, "deep"},
                              {3, 600, "cache"},
                              {1, 0, "cache"}});
  const Model model(usr);
  Browser browser(model);
  ASSERT_EQ(browser.Search("cache"), 3u);
  EXPECT_EQ(model.newer().path(static_cast<std::size_t>(browser.current().place.index)), "/usr\\lib\\deep");
  EXPECT_EQ(SelectedName(browser), "cache");
  ASSERT_TRUE(browser.StepHit(1));
  EXPECT_TRUE(browser.at_root());
  EXPECT_EQ(SelectedName(browser), "small-cache");
  ASSERT_TRUE(browser.StepHit(1));
  EXPECT_EQ(browser.hit_number(), 3u);
  ASSERT_TRUE(browser.StepHit(1));  // round to the first
  EXPECT_EQ(browser.hit_number(), 1u);
  ASSERT_TRUE(browser.StepHit(-1));  // and back round the start
  EXPECT_EQ(browser.hit_number(), 3u);
  EXPECT_EQ(SelectedName(browser), "cache");
  // Backspace climbs from a hit as from anywhere.
  ASSERT_TRUE(browser.StepHit(-1));
  ASSERT_TRUE(browser.StepHit(-1));
  ASSERT_TRUE(browser.Leave());
  ASSERT_TRUE(browser.Leave());
  EXPECT_EQ(SelectedName(browser), "lib");

  EXPECT_EQ(browser.Search("nothing like it"), 0u);
  EXPECT_FALSE(browser.StepHit(1));
}

// Hits are ranked as far as they are visited: the order must hold past
// the first batch, round the end and back.
TEST(BrowseSearch, ManyHitsKeepTheirOrderAllTheWay) {
  std::vector<dgmap::testing::Line> lines = {{0, 3000000, "/t"}};
  for (int k = 0; k < 1500; ++k) lines.push_back({1, (k * 7919) % 1000, "hit" + std::to_string(k)});
  const DirTree tree = TreeOf(lines);
  const Model model(tree);
  Browser browser(model);
  ASSERT_EQ(browser.Search("hit"), 1500u);
  std::vector<std::int64_t> sizes;
  for (std::size_t k = 0; k < 1500; ++k) {
    sizes.push_back(model.After(browser.selected(), Measure::Total));
    ASSERT_TRUE(browser.StepHit(1));
  }
  EXPECT_EQ(browser.hit_number(), 1u);
  EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
  ASSERT_TRUE(browser.StepHit(-1));  // the last: the smallest
  EXPECT_EQ(model.After(browser.selected(), Measure::Total), sizes.back());
  // Ties in report order: hit0 and hit1000 are both 0 bytes.
  EXPECT_EQ(std::string(model.Name(browser.selected().place)), "hit1000");
}

TEST_F(GrowthRows, SearchFindsGoneDirectoriesAndRanksByChange) {
  Browser browser(model);
  // The base /srv (+210), same (0), src (+400), docs (-20) and logs (+30)
  // of the newer; thumbs (-200), gone below cache, of the older.
  ASSERT_EQ(browser.Search("s"), 6u);
  EXPECT_EQ(SelectedName(browser), "src");
  ASSERT_TRUE(browser.StepHit(1));
  EXPECT_TRUE(browser.at_root());  // the base: shown as the top
  ASSERT_TRUE(browser.StepHit(1));
  EXPECT_EQ(SelectedName(browser), "thumbs");
  EXPECT_TRUE(browser.current().place.gone);
  ASSERT_TRUE(browser.Leave());
  EXPECT_TRUE(browser.at_root());
  EXPECT_EQ(SelectedName(browser), "cache");
}

// A path is kept only as far back as a match can begin: a deep chain must
// still match across its last names, and nowhere twice.
TEST(BrowseSearch, DeepChainsMatchAcrossTheirLastNames) {
  std::vector<dgmap::testing::Line> lines = {{0, 1, "/c"}};
  for (int depth = 1; depth <= 3000; ++depth) lines.push_back({depth, 1, depth == 2999 ? "ab" : "a"});
  const DirTree chain = TreeOf(lines);
  const Model model(chain);
  const std::vector<Place> found = Found(model, "a\\a\\ab\\a");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(chain.depth(static_cast<std::size_t>(found[0].index)), 3000u);
  EXPECT_EQ(Found(model, "ab").size(), 1u);
  EXPECT_EQ(Found(model, "a/a").size(), 2998u);  // depths 2 to 2999
}

}  // namespace
