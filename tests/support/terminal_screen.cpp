/*
 * Replays what a program sent to a terminal on a grid of cells, so that the text left on the
 * screen can be read. Draw places characters one by one and hands escape sequences to Control,
 * which returns where the text goes on. Cursor and cells last from one Draw to the next, but a
 * sequence cut off at the end of a call is not resumed. Nothing wraps or scrolls.
 */
#include "tests/support/terminal_screen.h"

#include <algorithm>

namespace dirgauge::testing {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\x07';

std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The numbers of a control sequence's parameters; a missing one is 0.
std::vector<std::size_t> Numbers(std::string_view parameters) {
  // Starting with one 0 keeps numbers[0] valid in Sequence: no parameters give {0}, "5;12" gives
  // {5, 12}.
  std::vector<std::size_t> numbers{0};
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + static_cast<std::size_t>(c - '0');
    }
  }
  return numbers;
}

std::size_t AtLeastOne(std::size_t n) { return std::max<std::size_t>(n, 1); }

}  // namespace

void TerminalScreen::Draw(std::string_view drawn) {
  for (std::size_t at = 0; at < drawn.size();) {
    const char c = drawn[at];
    if (c == kEscape) {
      at = Control(drawn, at + 1);
    } else if (c == '\r') {
      column_ = 0, ++at;
    } else if (c == '\n') {
      // Only moves down, as on a raw terminal; the column returns to 0 by a CR of its own.
      ++row_, ++at;
    } else if (c == '\b') {
      column_ -= column_ > 0 ? 1 : 0, ++at;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      ++at;  // a bell and the like: nothing to see
    } else {
      const std::size_t length = std::min(CharacterLength(static_cast<unsigned char>(c)), drawn.size() - at);
      Put(drawn.substr(at, length));
      at += length;
    }
  }
}

// Takes the sequence after an escape; returns where the text goes on.
std::size_t TerminalScreen::Control(std::string_view drawn, std::size_t at) {
  if (at >= drawn.size()) return at;
  if (drawn[at] == ']') {  // a window title and the like, to the bell
    const std::size_t bell = drawn.find(kBell, at);
    return bell == std::string_view::npos ? drawn.size() : bell + 1;
  }
  if (drawn[at] != '[') return at + 1;
  std::size_t end = at + 1;
  while (end < drawn.size() && !(drawn[end] >= '@' && drawn[end] <= '~')) ++end;
  if (end == drawn.size()) return end;
  const std::string_view parameters = drawn.substr(at + 1, end - at - 1);
  // Private sequences such as ?25l, which hides the cursor, leave the text alone.
  if (!parameters.starts_with('?')) Sequence(drawn[end], Numbers(parameters));
  return end + 1;
}

void TerminalScreen::Sequence(char final, const std::vector<std::size_t>& numbers) {
  const std::size_t n = numbers[0];
  switch (final) {
    case 'A':
      // The row is unsigned, so the move is cut at the top: 5 up from row 2 ends at 0.
      row_ -= std::min(row_, AtLeastOne(n));
      break;
    case 'B':
      row_ += AtLeastOne(n);
      break;
    case 'C':
      column_ += AtLeastOne(n);
      break;
    case 'D':
      column_ -= std::min(column_, AtLeastOne(n));
      break;
    case 'G':
      column_ = AtLeastOne(n) - 1;
      break;
    case 'H':
    case 'f':
      // Sequences count from 1, cells from 0: "3;5H" goes to row 2, column 4.
      row_ = AtLeastOne(n) - 1;
      column_ = AtLeastOne(numbers.size() > 1 ? numbers[1] : 0) - 1;
      break;
    case 'K': {
      std::vector<std::string>& row = Row();
      if (n == 0) row.resize(std::min(row.size(), column_));
      if (n == 1) std::fill_n(row.begin(), std::min(row.size(), column_ + 1), " ");
      if (n == 2) row.clear();
      break;
    }
    case 'J':
      // The cursor stays where it was; Row() grows the grid again when next called.
      if (n == 2 || n == 3) rows_.clear();
      if (n == 0) {
        Row().resize(std::min(Row().size(), column_));
        rows_.resize(std::min(rows_.size(), row_ + 1));
      }
      break;
    default:
      break;  // colours and modes change nothing of the text
  }
}

void TerminalScreen::Put(std::string_view character) {
  std::vector<std::string>& row = Row();
  // A cursor beyond the row's end leaves a gap of blanks: with 3 cells and column 5, cells 3 and
  // 4.
  if (row.size() <= column_) row.resize(column_ + 1, " ");
  row[column_++] = character;
}

std::vector<std::string>& TerminalScreen::Row() {
  if (rows_.size() <= row_) rows_.resize(row_ + 1);
  return rows_[row_];
}

std::string TerminalScreen::Text() const {
  std::string text;
  for (const std::vector<std::string>& row : rows_) {
    // Blanks at a row's end look the same as cells never written, so they are dropped; an empty
    // row still gives its line feed.
    std::size_t used = row.size();
    while (used > 0 && row[used - 1] == " ") --used;
    for (std::size_t i = 0; i < used; ++i) text += row[i];
    text += '\n';
  }
  return text;
}

}  // namespace dirgauge::testing
