// What the browser puts on the screen, without a terminal: names as safe
// text of their real width, and lines that fit the screen at any size.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/display_text.h"
#include "dirgauge-map/browse/layout.h"
#include "dirgauge-map/browse/model.h"
#include "dirgauge-map/not_counted.h"
#include "dirgauge-map/tests/report_text.h"

namespace {

using dgmap::DirTree;
using dgmap::browse::Browser;
using dgmap::browse::Charset;
using dgmap::browse::CutEnd;
using dgmap::browse::CutStart;
using dgmap::browse::LayOut;
using dgmap::browse::Line;
using dgmap::browse::Model;
using dgmap::browse::SafeText;
using dgmap::browse::TextWidth;
using dgmap::browse::View;
using dgmap::browse::VisibleRows;
using dgmap::testing::TreeOf;

// The locale belongs to the whole process, so TearDown puts plain C back; otherwise UTF-8 would
// stay in force for the tests that run afterwards. Where the system has no C.UTF-8, the skip in
// SetUp keeps the test body from running.
class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { (void)std::setlocale(LC_CTYPE, "C"); }
};

using SafeNames = Utf8Locale;

TEST_F(SafeNames, NothingReachesTheTerminalAsACommand) {
  struct Case {
    const char* what;
    std::string name;
    std::string utf8;   // shown on a UTF-8 terminal
    std::string ascii;  // shown on any other
    // Columns of the UTF-8 form only: the combining accent takes 3 there, while its ASCII form
    // e?t? has 4 characters.
    int width;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: \x9b and 31m
  // written together would read as one longer escape. Malformed bytes are not all replaced alike:
  // a character cut off at the end gives one mark, the three bytes of a surrogate give three.
  const std::vector<Case> cases = {
      {"plain", "src", "src", "src", 3},
      {"ESC and a CSI sequence", "\x1b[2Jx", "?[2Jx", "?[2Jx", 5},
      {"a title set by OSC, ended by BEL", "\x1b]2;owned\x07", "?]2;owned?", "?]2;owned?", 10},
      {"tab, CR, DEL", "a\tb\rc\x7f", "a?b?c?", "a?b?c?", 6},
      {"C1 CSI in UTF-8 (U+009B)",
       "\xc2\x9b"
       "31m",
       "?31m", "?31m", 4},
      {"a right-to-left override",
       "abc\xe2\x80\xae"
       "cod.exe",
       "abc?cod.exe", "abc?cod.exe", 11},
      {"invalid UTF-8",
       "a\xff"
       "b\xc3(",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd(",
       "a?b?(", 5},
      {"a character cut off at the end", "ab\xe6\x97", "ab\xef\xbf\xbd", "ab?", 3},
      {"a lone surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "???", 3},
      {"wide characters", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac", "??", 4},
      {"a combining accent", "e\xcc\x81t\xc3\xa9", "e\xcc\x81t\xc3\xa9", "e?t?", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string utf8 = SafeText(c.name, Charset::Utf8);
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_EQ(TextWidth(utf8), c.width);
    EXPECT_EQ(SafeText(c.name, Charset::Ascii), c.ascii);
  }
}

TEST_F(SafeNames, CutsNeverSplitAWideCharacter) {
  const std::string wide = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // three characters, six columns
  const std::string mark = "\xe2\x80\xa6";
  EXPECT_EQ(CutEnd(wide, 6, Charset::Utf8), wide);
  // The mark takes one column, so two characters of two columns each fill the five exactly.
  EXPECT_EQ(CutEnd(wide, 5, Charset::Utf8), "\xe6\x97\xa5\xe6\x9c\xac" + mark);
  EXPECT_EQ(CutEnd(wide, 4, Charset::Utf8), "\xe6\x97\xa5" + mark);  // 3 columns: 2 would not fit
  // Cut from the front, the last character stays and the mark stands before it, again 3 of 4
  // columns.
  EXPECT_EQ(CutStart(wide, 4, Charset::Utf8), mark + "\xe8\xaa\x9e");
  // Ten characters into six columns: the mark and the last five.
  EXPECT_EQ(CutStart("/usr/lib/x", 6, Charset::Ascii), "~lib/x");
  // With no columns there is no room even for the mark.
  EXPECT_EQ(CutEnd("abc", 0, Charset::Ascii), "");
}

// Joins the spans, so that the tests compare what a line reads as and do not depend on where it is
// split.
std::string Text(const Line& line) {
  std::string text;
  for (const auto& span : line.spans) text += span.text;
  return text;
}

int Width(const Line& line) { return TextWidth(Text(line)); }

// The first row's line: the one after the column heading.
std::size_t FirstRow(const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Text(lines[i]).find("Name") != std::string::npos) return i + 1;
  // Without a heading the result is one past the last line.
  return lines.size();
}

// Every line within the screen, as many lines as it has, the selected row
// among them: for one report and for two, wide and narrow, with names too
// long for any of them.
class Screens : public Utf8Locale {
 protected:
  // 66 columns in 69 bytes and 63 characters, so a width taken from bytes or characters would be
  // wrong.
  const std::string long_wide = std::string(30, 'x') + "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" + std::string(30, 'y');
  DirTree older = TreeOf(
      {{0, 5000, "/srv/a/very/long/base/directory/that/goes/on/and/on"}, {1, 3000, "gone-away"}, {1, 1000, "kept"}});
  // The eleven directories hold 11,400 bytes, which leaves 600 for the base's own files: twelve
  // rows. Compared with the older tree, gone-away adds a thirteenth.
  DirTree newer = TreeOf({{0, 12000, "/srv/a/very/long/base/directory/that/goes/on/and/on"},
                          {1, 4000, long_wide},
                          {1, 2000, "kept"},
                          {1, 1000, "b"},
                          {1, 900, "c"},
                          {1, 800, "d"},
                          {1, 700, "e"},
                          {1, 600, "f"},
                          {1, 500, "g"},
                          {1, 400, "h"},
                          {1, 300, "i"},
                          {1, 200, "last"}});
};

TEST_F(Screens, FitEverySizeWithTheSelectedRowInView) {
  const Model single(newer);
  const Model growth(older, newer);
  for (const Model* model : {&single, &growth}) {
    // Each pair is rows, then columns; with 6 rows the list cannot be shown whole.
    for (const auto& [rows, columns] : std::vector<std::pair<int, int>>{{24, 80}, {12, 40}, {6, 30}, {50, 200}}) {
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows) + (model->growth() ? " growth" : ""));
      Browser browser(*model);
      View view{&browser, {{"old.txt"}, {"new.txt", false}}, Charset::Utf8};
      browser.Move(11);  // "last", or with two reports gone-away below it
      // The selection may now lie below the visible part, so the browser is fitted to the room for
      // rows before the lines are laid out.
      browser.Fit(VisibleRows(view, rows, columns));
      const std::vector<Line> lines = LayOut(view, rows, columns);
      // Fatal, because front() and back() below need lines to be there.
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows));
      int selected = 0;
      for (const Line& line : lines) {
        EXPECT_LE(Width(line), columns) << Text(line);
        selected += line.selected ? 1 : 0;
      }
      // Exactly one, so a selection scrolled out of view fails as well as one marked twice.
      EXPECT_EQ(selected, 1);
      // The base path has 51 characters and cannot be whole in 30 or 40 columns; its end must
      // survive the cut.
      EXPECT_NE(Text(lines.front()).find("/on/and/on"), std::string::npos) << Text(lines.front());
      const std::string position = model->growth() ? "12/13" : "12/12";
      EXPECT_NE(Text(lines.back()).find(position), std::string::npos) << Text(lines.back());
    }
  }
}

// What no size counts, under the totals; and a base of nothing at all,
// which is more likely mistyped or unreadable, is said to be so.
TEST_F(Screens, TheHeaderSaysWhatIsNotCountedAndWhenTheBaseLooksEmpty) {
  const Model single(newer);
  Browser browser(single);
  View view{&browser, {{"new.txt"}}, Charset::Utf8};
  std::vector<Line> lines = LayOut(view, 24, 80);
  // At 80 columns the sentence wraps onto two lines; joined by one space they must give it back
  // whole.
  EXPECT_EQ(Text(lines[2]) + " " + Text(lines[3]), dgmap::kNotCounted);
  EXPECT_EQ(Text(lines[1]).find(dgmap::kBaseLooksEmpty), std::string::npos);

  const DirTree nothing = TreeOf({{0, 0, "/mnt/bakcup"}});
  const Model empty(nothing);
  Browser empty_browser(empty);
  // The view only points at its browser, so switching the pointer is enough to lay out the other
  // tree.
  view.browser = &empty_browser;
  lines = LayOut(view, 24, 80);
  EXPECT_EQ(Text(lines[1]), "0 B  (0 bytes)  " + std::string(dgmap::kBaseLooksEmpty));
}

TEST_F(Screens, RowsShowSizeShareAndBarOrTheChange) {
  const Model single(newer);
  Browser browser(single);
  View view{&browser, {{"new.txt"}}, Charset::Utf8};
  browser.Fit(VisibleRows(view, 24, 80));
  std::vector<Line> lines = LayOut(view, 24, 80);
  // 12,000 / 1024 is 11.72, shown with one decimal.
  EXPECT_EQ(Text(lines[1]), "11.7 KiB  (12,000 bytes)");
  std::size_t row = FirstRow(lines);
  EXPECT_TRUE(lines[row].selected);
  // 2000 of 12000: 16.7 %, 1 and 5/8 of the bar's 10 columns.
  EXPECT_EQ(Text(lines[row + 1]), "   2.0 KiB  16.7% \xe2\x96\x88\xe2\x96\x8b         kept/");

  const Model growth(older, newer);
  Browser changes(growth);
  view = View{&changes, {{"old.txt"}, {"new.txt"}}, Charset::Ascii};
  changes.Fit(VisibleRows(view, 24, 80));
  lines = LayOut(view, 24, 80);
  // The change is 7,000 / 1024, or 6.84.
  EXPECT_EQ(Text(lines[1]), "4.9 KiB -> 11.7 KiB  +6.8 KiB");
  EXPECT_EQ(Text(lines[2]), "5,000 -> 12,000 bytes  (+7,000)");
  row = FirstRow(lines);
  // The columns before the name take 39 of the 80, leaving 41: 30 x, one question mark for each of
  // the three wide characters, 7 y and the cut mark.
  EXPECT_EQ(Text(lines[row]),
            "   +3.9 KiB        0 B    3.9 KiB new  " + std::string(30, 'x') + "???" + std::string(7, 'y') + "~");
  // Rows go by the size of the change whatever its sign, so -3,000 stands above kept with +1,000.
  EXPECT_EQ(Text(lines[row + 1]), "   -2.9 KiB    2.9 KiB        0 B gone gone-away/");
  // Narrow: the change and its mark keep their room, before and after go.
  lines = LayOut(view, 12, 40);
  EXPECT_EQ(Text(lines[FirstRow(lines) + 1]), "   -2.9 KiB gone gone-away/");
}

}  // namespace
