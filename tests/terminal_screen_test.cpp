// The console test compares the screen Wine's console leaves, so the model
// of that screen must leave what a terminal would, however it was drawn.
#include "tests/support/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace dirgauge::testing {
namespace {

TEST(TerminalScreenTest, LeavesWhatATerminalShowsHoweverTheTextWasDrawn) {
  struct Case {
    const char* what;
    std::string drawn;
    std::string shown;
  };
  const Case cases[] = {
      {"blanks as cursor moves, erased ends, hidden cursor",
       "\x1b[?25l         3\x1b[K\x1b[1C\x1b[?25h\x1b[?25l 0.00%\x1b[K\x1b[1CZ:\\t\r\r\n", "         3  0.00% Z:\\t\n"},
      {"a line drawn again from its start", "         3 100.00%\r         3 100.00%  Z:\\x\r\n",
       "         3 100.00%  Z:\\x\n"},
      {"a row redrawn by its place", "a\r\nb\r\n\x1b[1;1Ha\x1b[2;3Hc\r\n", "a\nb c\n"},
      {"wide text is one cell a character", "h\xc3\xa9llo\x1b[2Dxy", "h\xc3\xa9lxy\n"},
      {"a title is no text", "\x1b]0;wine\x07ok", "ok\n"},
      {"a cleared screen keeps nothing", "old\r\n\x1b[2J\x1b[Hnew", "new\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalScreen screen;
    screen.Draw(c.drawn);
    EXPECT_EQ(screen.Text(), c.shown);
  }
}

}  // namespace
}  // namespace dirgauge::testing
