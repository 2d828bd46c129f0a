// What each key does, with the habits of the users of terminal disk
// browsers: arrows or hjkl, Enter in, Backspace out.
#pragma once

namespace dgmap::browse {

enum class Action {
  None,
  Up,
  Down,
  PageUp,
  PageDown,
  First,
  Last,
  Enter,
  Leave,
  Search,
  NextHit,
  PreviousHit,
  Sort,
  Measure,
  Help,
  Quit,
};

// The action of `key`, a key code as curses reads it.
Action ActionOf(int key);

// Keys of the search prompt.
bool IsEnterKey(int key);
bool IsEraseKey(int key);
constexpr int kEscape = 27;

}  // namespace dgmap::browse
