// What goes where on the screen, as lines of styled text: the header, the
// column heading, the rows of the directory shown and the status line. It
// knows nothing of the terminal, so it is the same at any size and tested
// without one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dirgauge-map/browse/browser.h"
#include "dirgauge-map/browse/display_text.h"

namespace dgmap::browse {

struct ReportLabel {
  std::string name;  // as given on the command line ("-": standard input)
  bool complete = true;
};

// The state of the whole screen: the browser, and what is typed or said.
struct View {
  const Browser* browser = nullptr;
  std::vector<ReportLabel> reports;  // the older first
  Charset charset = Charset::Ascii;
  bool help = false;
  bool prompting = false;
  std::string prompt;  // the search text being typed (bytes as typed)
  std::string note;    // a message for the status line (safe text)
};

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

// The rows of the directory that fit on a screen of `rows` lines.
std::size_t VisibleRows(const View& view, int rows, int columns);

// The screen: `rows` lines of at most `columns` columns each. The browser
// must have been fitted to VisibleRows first.
std::vector<Line> LayOut(const View& view, int rows, int columns);

}  // namespace dgmap::browse
