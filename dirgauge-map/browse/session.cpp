/*
 * Runs the full screen as one loop: wait for a key, act on it, lay out the view and draw it again.
 * Keys pass through the view's modes in a fixed order, first the help, then the search prompt,
 * then the ordinary actions, so that a letter typed into a search is text and not a command. Moves
 * go to the browser, while messages and modes are kept in the view, and the next layout picks up
 * both.
 */
#include "dirgauge-map/browse/session.h"

#include <curses.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dirgauge-map/browse/keys.h"

namespace dgmap::browse {
namespace {

using Clock = std::chrono::steady_clock;

// Counts what was drawn, for tools that watch the screen: with
// DIRGAUGE_MAP_FRAME_TITLE set, each screen's title says how many screens
// and keys came before and how long the last key took, from the moment it
// was read to the moment its screen was out.
class FrameCounter {
 public:
  FrameCounter() : on_(std::getenv("DIRGAUGE_MAP_FRAME_TITLE") != nullptr) {}

  void Drawn(Terminal& terminal, bool after_key, Clock::time_point since) {
    ++frames_;
    // Redraws after a resize and the first screen count as frames but not as keys, so the two
    // numbers drift apart.
    if (after_key) ++keys_;
    if (!on_) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    char text[96];
    (void)std::snprintf(text, sizeof text, "dirgauge-map frame %lu keys %lu ms %.2f", frames_, keys_, ms);
    terminal.Title(text);
  }

 private:
  bool on_;
  unsigned long frames_ = 0;
  unsigned long keys_ = 0;
};

// The browser is fitted to the rows the layout will show before the layout is made; the other way
// round, the screen would be laid out from the position before the key.
void Draw(Terminal& terminal, View& view, Browser& browser) {
  const int rows = terminal.rows();
  const int columns = terminal.columns();
  browser.Fit(VisibleRows(view, rows, columns));
  terminal.Show(LayOut(view, rows, columns));
}

// Removes the last character (with its UTF-8 continuation bytes).
void EraseLast(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

// Enter on an empty prompt only closes it, and the hits of an earlier search are not touched.
// Codes above 0xFF, such as the curses arrow keys, match no branch and are dropped, since they
// would not fit in one byte of text.
void Prompt(int key, View& view, Browser& browser) {
  if (IsEnterKey(key)) {
    view.prompting = false;
    if (view.prompt.empty()) return;
    const std::size_t found = browser.Search(view.prompt);
    view.note = found == 0 ? "no path holds that" : "hit 1 of " + std::to_string(found) + " (n, N: the others)";
  } else if (key == kEscape) {
    view.prompting = false;
  } else if (IsEraseKey(key)) {
    EraseLast(view.prompt);
  } else if ((key >= 0x20 && key < 0x7F) || (key >= 0x80 && key <= 0xFF)) {
    view.prompt.push_back(static_cast<char>(key));  // UTF-8 comes a byte at a time
  }
}

void StepHit(int step, View& view, Browser& browser) {
  if (!browser.StepHit(step))
    view.note = "no hits: / searches";
  else
    view.note = "hit " + std::to_string(browser.hit_number()) + " of " + std::to_string(browser.hit_count());
}

// Acts on `key`; false when it quits.
bool Act(int key, View& view, Browser& browser, std::ptrdiff_t page) {
  // A message lives until the next key. A resize does not come through here, so it leaves the
  // message standing.
  view.note.clear();
  // Whatever key closes the help is used up by that: even one bound to Quit only brings the rows
  // back.
  if (view.help) {
    view.help = false;
    return true;
  }
  if (view.prompting) {
    Prompt(key, view, browser);
    return true;
  }
  switch (ActionOf(key)) {
    case Action::Up:
      browser.Move(-1);
      break;
    case Action::Down:
      browser.Move(1);
      break;
    case Action::PageUp:
      browser.Move(-page);
      break;
    case Action::PageDown:
      browser.Move(page);
      break;
    case Action::First:
      browser.MoveToFirst();
      break;
    case Action::Last:
      browser.MoveToLast();
      break;
    case Action::Enter:
      if (!browser.Enter()) view.note = "these are the directory's own files";
      break;
    case Action::Leave:
      if (!browser.Leave()) view.note = "this is the base directory";
      break;
    case Action::Search:
      view.prompting = true;
      view.prompt.clear();
      break;
    case Action::NextHit:
      StepHit(1, view, browser);
      break;
    case Action::PreviousHit:
      StepHit(-1, view, browser);
      break;
    case Action::Sort:
      browser.CycleSort();
      break;
    case Action::Measure:
      browser.ToggleMeasure();
      break;
    case Action::Help:
      view.help = true;
      break;
    case Action::Quit:
      return false;
    case Action::None:
      break;
  }
  return true;
}

}  // namespace

int RunSession(Terminal& terminal, View& view, Browser& browser) {
  FrameCounter frames;
  Draw(terminal, view, browser);
  frames.Drawn(terminal, false, Clock::now());
  while (true) {
    const int key = terminal.NextKey();
    // Without a signal, as when the terminal went away, the number returned here is 0, the same as
    // for a quit.
    if (key == Terminal::kStopped) return terminal.stop_signal();
    // Taken after the wait, so that the time shown covers the work on the key and not the user's
    // pause.
    const Clock::time_point read = Clock::now();
    const bool is_key = key != KEY_RESIZE;
    if (is_key) {
      // Worked out afresh for each key, as the window or the view may have changed; at least 1, so
      // that paging still moves where no row fits.
      const auto page = static_cast<std::ptrdiff_t>(VisibleRows(view, terminal.rows(), terminal.columns()));
      if (!Act(key, view, browser, page > 0 ? page : 1)) return 0;
    }
    Draw(terminal, view, browser);
    frames.Drawn(terminal, is_key, read);
  }
}

}  // namespace dgmap::browse
