/*
 * Turns a curses key code into one of the browser's actions, keeping no state. Enter and backspace
 * arrive in several forms, so two predicates match them before the switch sees the rest.
 */
#include "dirgauge-map/browse/keys.h"

#include <curses.h>

namespace dgmap::browse {

bool IsEnterKey(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }

// Terminals send DEL or BS for the backspace key, or the key code.
bool IsEraseKey(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }

// Ctrl-H is 8, so it leaves a directory just as `h` does. A code with no case, such as the ERR of
// a read that timed out, gives None.
Action ActionOf(int key) {
  if (IsEnterKey(key)) return Action::Enter;
  if (IsEraseKey(key)) return Action::Leave;
  switch (key) {
    case KEY_UP:
    case 'k':
      return Action::Up;
    case KEY_DOWN:
    case 'j':
      return Action::Down;
    case KEY_PPAGE:
      return Action::PageUp;
    case KEY_NPAGE:
      return Action::PageDown;
    case KEY_HOME:
      return Action::First;
    case KEY_END:
      return Action::Last;
    case KEY_RIGHT:
    case 'l':
      return Action::Enter;
    case KEY_LEFT:
    case 'h':
      return Action::Leave;
    case '/':
      return Action::Search;
    case 'n':
      return Action::NextHit;
    case 'N':
      return Action::PreviousHit;
    case 's':
      return Action::Sort;
    case 'o':
      return Action::Measure;
    case '?':
      return Action::Help;
    case 'q':
      return Action::Quit;
    default:
      return Action::None;
  }
}

}  // namespace dgmap::browse
