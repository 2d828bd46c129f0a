// The screen as lines of styled text, and the tools that put them
// together within a width: what is drawn, without the terminal.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/browse/display_text.h"

namespace dgmap::browse {

enum class Style : unsigned char { Plain, Title, Heading, Grown, Shrunk, New, Gone, Note, Quiet, Status };

struct Span {
  std::string text;  // safe to send (display_text.h)
  Style style = Style::Plain;
};

struct Line {
  std::vector<Span> spans;    // at most the screen's width in all
  bool selected = false;      // the selected row: shown inverted, across the screen
  Style fill = Style::Plain;  // how the rest of the line is shown
};

// Builds one line from the left, never past the screen's width.
class LineMaker {
 public:
  LineMaker(int columns, Charset charset) : room_(std::max(columns, 0)), charset_(charset) {}

  int room() const { return room_; }

  LineMaker& Add(std::string_view safe, Style style = Style::Plain) {
    std::string text = CutEnd(safe, room_, charset_);
    room_ -= TextWidth(text);
    if (!text.empty()) line_.spans.push_back({std::move(text), style});
    return *this;
  }

  LineMaker& Blank(int columns, Style style = Style::Plain) {
    return Add(std::string(static_cast<std::size_t>(std::max(columns, 0)), ' '), style);
  }

  // `safe` at the right of a column of `width`.
  LineMaker& Right(std::string_view safe, int width, Style style = Style::Plain) {
    Blank(width - TextWidth(safe), style);
    return Add(safe, style);
  }

  // `safe` at the right of the line, if the line has room for it after
  // `keep` columns more; else nothing.
  LineMaker& AtEnd(std::string_view safe, int keep, Style style) {
    const int width = TextWidth(safe);
    if (width + keep > room_) return *this;
    Blank(room_ - width, style);
    return Add(safe, style);
  }

  Line Take(Style fill = Style::Plain, bool selected = false) {
    line_.fill = fill;
    line_.selected = selected;
    return std::move(line_);
  }

 private:
  int room_;
  Charset charset_;
  Line line_;
};

// Text of pieces (`"(" + text` of a temporary makes GCC 12 warn wrongly).
std::string Joined(std::initializer_list<std::string_view> pieces);

// The words of `text` on at most `count` lines of `columns`; the last line
// cut (with its mark) when they do not all fit.
std::vector<std::string> Wrapped(std::string_view text, int columns, std::size_t count, Charset charset);

}  // namespace dgmap::browse
