// The terminal, taken over for the full screen and given back as it was on
// every way out: a quit, an exception, or a signal that ends the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/browse/screen_text.h"

namespace dgmap::browse {

class Terminal {
 public:
  // NextKey's answer when a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) asks
  // the program to end.
  static constexpr int kStopped = -2;

  // Shows on standard output, which must be a terminal, and reads keys
  // from standard input when it is one, else from the controlling terminal
  // (/dev/tty), so that a report can come on standard input. Null, with
  // the reason in `error`, when the terminal cannot be used.
  static std::unique_ptr<Terminal> Open(std::string& error);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits for the next key: a curses key code, KEY_RESIZE after the window
  // changed its size, or kStopped.
  int NextKey();
  // The signal that stopped it, or 0.
  int stop_signal() const;

  int rows() const;
  int columns() const;

  // Puts `lines` on the screen.
  void Show(const std::vector<Line>& lines);
  // Sets the window's title (for tools that watch the screen).
  void Title(std::string_view text);

 private:
  struct Parts;
  explicit Terminal(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// Ends the process by `signal` as its default action would, after the
// terminal has been given back, so that the caller sees why it ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace dgmap::browse
