// Text of the records and listings: paths made safe for a terminal or a
// spreadsheet, and the columns of a listing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dgmap {

// Control bytes never reach a terminal: a report holds none, but a file
// that only looks like one might. Each becomes ?.
std::string Printable(std::string_view text);

// A path as a spreadsheet must take it: as text. A cell that begins with
// =, +, - or @ is read as a formula (one that can fetch from the network or
// run a program), so such a path gets a leading ', which spreadsheets take
// for "this is text". Control bytes become ?, as on a terminal, so no cell
// begins with a tab or a carriage return either.
std::string SpreadsheetText(std::string_view path);

// `text` right-aligned in `width` columns; longer text takes what it needs.
std::string AlignedRight(std::string_view text, std::size_t width);

}  // namespace dgmap
