/*
 * Lays out the key table and the note on what sizes leave out as styled lines, cut to the width by
 * LineMaker. Each entry carries its keys in two spellings, and the view's charset picks one for
 * the whole screen. LayOut puts the result in place of the column heading and rows, and cuts what
 * is too tall.
 */
#include "dirgauge-map/browse/help_screen.h"

#include <string_view>

#include "dirgauge-map/not_counted.h"

namespace dgmap::browse {
namespace {

struct HelpEntry {
  std::string_view keys_utf8;
  std::string_view keys_ascii;
  std::string_view what;
};

constexpr HelpEntry kHelp[] = {
    {"\xE2\x86\x91 \xE2\x86\x93  k j", "Up Down  k j", "move"},
    {"PgUp PgDn Home End", "PgUp PgDn Home End", "a screen up, down; first, last"},
    {"Enter \xE2\x86\x92 l", "Enter Right l", "into the directory"},
    {"Backspace \xE2\x86\x90 h", "Backspace Left h", "up to the directory above"},
    {"/", "/", "search the paths (/ and \\ both separate names)"},
    {"n N", "n N", "the next, the previous hit"},
    {"s", "s", "sort by size, name (with two reports: change)"},
    {"o", "o", "total bytes, or those of the own files"},
    {"?", "?", "this help"},
    {"q", "q", "quit"},
};

}  // namespace

std::vector<Line> HelpLines(const View& view, int columns) {
  const Charset cs = view.charset;
  std::vector<Line> lines;
  LineMaker title(columns, cs);
  title.Add("Keys (any key returns)", Style::Heading);
  lines.push_back(title.Take(Style::Heading));
  for (const HelpEntry& entry : kHelp) {
    LineMaker line(columns, cs);
    const std::string_view keys = cs == Charset::Utf8 ? entry.keys_utf8 : entry.keys_ascii;
    // The keys are padded to 20 columns so the explanations line up: the 18 of `PgUp PgDn Home
    // End` get 2 blanks. Wider keys would get none, since Blank takes a negative count as zero.
    line.Blank(1).Add(keys, Style::Title).Blank(20 - TextWidth(keys)).Add(entry.what);
    lines.push_back(line.Take());
  }
  for (const std::string& text : Wrapped(kNotCounted, columns, 4, cs)) {
    LineMaker line(columns, cs);
    line.Add(text, Style::Quiet);
    lines.push_back(line.Take());
  }
  return lines;
}

}  // namespace dgmap::browse
