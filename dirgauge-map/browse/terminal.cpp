#include "dirgauge-map/browse/terminal.h"

#include <curses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirgauge-map/browse/display_text.h"

namespace dgmap::browse {
namespace {

constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by the handler below. The stop signals are blocked but while the
// program waits for a key, so this is read at one place only.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void NoteStopSignal(int signal) { g_stop_signal = signal; }

bool ColourRefused() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && *no_color != '\0';
}

enum ColourPair : short { kRed = 1, kGreen, kMagenta, kCyan };

void StartColours() {
  start_color();
  (void)use_default_colors();  // the terminal's own background; -1 below needs it
  (void)init_pair(kRed, COLOR_RED, -1);
  (void)init_pair(kGreen, COLOR_GREEN, -1);
  (void)init_pair(kMagenta, COLOR_MAGENTA, -1);
  (void)init_pair(kCyan, COLOR_CYAN, -1);
}

chtype Attributes(Style style, bool colour) {
  const auto paint = [&](short pair) { return colour ? COLOR_PAIR(pair) : A_NORMAL; };
  switch (style) {
    case Style::Plain:
      return A_NORMAL;
    case Style::Title:
    case Style::Heading:
    case Style::Note:
      return A_BOLD;
    case Style::Grown:
      return paint(kRed);
    case Style::Shrunk:
      return paint(kGreen);
    case Style::New:
      return paint(kMagenta);
    case Style::Gone:
      return paint(kCyan);
    case Style::Quiet:
      return A_DIM;
    case Style::Status:
      return A_REVERSE;
  }
  return A_NORMAL;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; nothing to tell it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

struct Terminal::Parts {
  SCREEN* screen = nullptr;
  std::FILE* keys = nullptr;
  bool keys_opened = false;  // /dev/tty, opened here
  sigset_t waiting_mask{};   // the signal mask while waiting for a key: as it was before
  std::array<struct sigaction, kStopSignals.size()> before{};
  bool colour = false;

  void RestoreSignals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) (void)sigaction(kStopSignals[i], &before[i], nullptr);
    (void)sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);
  }

  ~Parts() {
    if (keys_opened) (void)std::fclose(keys);  // read only: nothing to lose
  }
};

Terminal::Terminal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

std::unique_ptr<Terminal> Terminal::Open(std::string& error) {
  auto parts = std::make_unique<Parts>();
  parts->keys = stdin;
  if (!::isatty(STDIN_FILENO)) {
    parts->keys = std::fopen("/dev/tty", "re");
    if (parts->keys == nullptr) {
      error = "--browse reads its keys from the terminal, and there is none: /dev/tty: " +
              std::string(std::strerror(errno));
      return nullptr;
    }
    parts->keys_opened = true;
  }

  g_stop_signal = 0;
  struct sigaction note {};
  note.sa_handler = NoteStopSignal;
  (void)sigemptyset(&note.sa_mask);
  note.sa_flags = 0;  // no SA_RESTART: the wait for a key must end
  sigset_t blocked;
  (void)sigemptyset(&blocked);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    (void)sigaction(kStopSignals[i], nullptr, &parts->before[i]);
    if (parts->before[i].sa_handler == SIG_IGN) continue;  // left ignored, as whoever started it wants
    (void)sigaction(kStopSignals[i], &note, nullptr);
    (void)sigaddset(&blocked, kStopSignals[i]);
  }
  (void)sigaddset(&blocked, SIGWINCH);
  (void)sigprocmask(SIG_BLOCK, &blocked, &parts->waiting_mask);

  parts->screen = newterm(nullptr, stdout, parts->keys);
  if (parts->screen == nullptr) {
    parts->RestoreSignals();
    const char* type = std::getenv("TERM");
    error = "--browse cannot drive this terminal (TERM=" + SafeText(type == nullptr ? "" : type, Charset::Ascii) +
            "); set TERM to the terminal's type";
    return nullptr;
  }
  (void)cbreak();
  (void)noecho();
  (void)nonl();
  (void)keypad(stdscr, TRUE);
  (void)nodelay(stdscr, TRUE);
  (void)curs_set(0);
  (void)set_escdelay(25);  // Escape alone closes the prompt; sequences come at once
  parts->colour = has_colors() && !ColourRefused();
  if (parts->colour) StartColours();
  return std::unique_ptr<Terminal>(new Terminal(std::move(parts)));
}

Terminal::~Terminal() {
  (void)endwin();
  delscreen(parts_->screen);
  parts_->RestoreSignals();
}

int Terminal::NextKey() {
  const int fd = ::fileno(parts_->keys);
  while (true) {
    const int key = wgetch(stdscr);  // no delay: ERR when no key waits
    // Looked at after the read too: where signals are held back and handed
    // over at the next library call (as ThreadSanitizer does), that is where
    // the flag gets set.
    if (g_stop_signal != 0) return kStopped;
    if (key != ERR) return key;
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(fd, &ready);
    // The stop signals and SIGWINCH come in only here, so that none is
    // missed between looking for it and waiting.
    const int count = ::pselect(fd + 1, &ready, nullptr, nullptr, nullptr, &parts_->waiting_mask);
    if (count < 0 && errno == EINTR) continue;
    int waiting = 0;
    if (count < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0) return kStopped;  // the terminal is gone
  }
}

int Terminal::stop_signal() const { return g_stop_signal; }

int Terminal::rows() const { return getmaxy(stdscr); }

int Terminal::columns() const { return getmaxx(stdscr); }

void Terminal::Show(const std::vector<Line>& lines) {
  (void)werase(stdscr);
  const int width = columns();
  for (std::size_t y = 0; y < lines.size(); ++y) {
    const Line& line = lines[y];
    const chtype selected = line.selected ? A_REVERSE : A_NORMAL;
    (void)wmove(stdscr, static_cast<int>(y), 0);
    int used = 0;
    for (const Span& span : line.spans) {
      (void)wattrset(stdscr, static_cast<int>(Attributes(span.style, parts_->colour) | selected));
      (void)waddstr(stdscr, span.text.c_str());
      used += TextWidth(span.text);
    }
    if (line.selected || line.fill != Style::Plain) {
      (void)wattrset(stdscr, static_cast<int>(Attributes(line.fill, parts_->colour) | selected));
      for (; used < width; ++used) (void)waddch(stdscr, ' ');  // the last cell of the screen says ERR; it is drawn
    }
  }
  (void)wattrset(stdscr, A_NORMAL);
  (void)wnoutrefresh(stdscr);
  (void)doupdate();
}

void Terminal::Title(std::string_view text) {
  std::string sequence = "\033]2;";
  sequence.append(text);
  sequence.append("\033\\");
  WriteAll(STDOUT_FILENO, sequence);
}

void EndBySignal(int signal) {
  (void)std::signal(signal, SIG_DFL);
  sigset_t only;
  (void)sigemptyset(&only);
  (void)sigaddset(&only, signal);
  (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)std::raise(signal);
  std::_Exit(128 + signal);  // a signal the process may not die of
}

}  // namespace dgmap::browse
