/*
 * Puts pieces of text together and breaks text into lines by words, measuring columns with
 * TextWidth instead of counting bytes.
 */
#include "dirgauge-map/browse/screen_text.h"

namespace dgmap::browse {

std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

std::vector<std::string> Wrapped(std::string_view text, int columns, std::size_t count, Charset charset) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string word(text.substr(0, space));
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::string joined = line.empty() ? word : Joined({line, " ", word});
    // A word wider than `columns` still gets a line of its own; the cut at the end shortens it.
    if (!line.empty() && TextWidth(joined) > columns) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
  }
  if (!line.empty()) lines.push_back(line);
  // Surplus lines are joined onto the last one allowed, which makes it too wide, so CutEnd marks
  // it: with a count of 2, lines A, B, C become A and `B C`.
  while (lines.size() > count && count > 0) {
    lines[count - 1].append(" ").append(lines[count]);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (count == 0) lines.clear();
  for (std::string& each : lines) each = CutEnd(each, columns, charset);
  return lines;
}

}  // namespace dgmap::browse
