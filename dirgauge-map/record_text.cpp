/*
 * Text is cleaned and padded byte by byte, with SpreadsheetText building on Printable.
 */
#include "dirgauge-map/record_text.h"

namespace dgmap {

std::string Printable(std::string_view text) {
  std::string result(text);
  // Bytes from 0x80 up stay, so UTF-8 names survive.
  for (char& c : result)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return result;
}

std::string SpreadsheetText(std::string_view path) {
  std::string text = Printable(path);
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, 1, '\'');
  return text;
}

std::string AlignedRight(std::string_view text, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping when the text is wider.
  std::string aligned(text.size() < width ? width - text.size() : 0, ' ');
  aligned.append(text);
  return aligned;
}

}  // namespace dgmap
