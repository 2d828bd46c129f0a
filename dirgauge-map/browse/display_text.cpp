#include "dirgauge-map/browse/display_text.h"

#include <langinfo.h>

#include <cwchar>
#include <vector>

#include "platform/utf8.h"

namespace dgmap::browse {
namespace {

using dirgauge::utf8::NextSequence;
using dirgauge::utf8::Sequence;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Characters a terminal acts on, or that reorder or break what follows
// them (the bidirectional embeddings, overrides and isolates, the line and
// paragraph separators): a name could hide or disguise its neighbours.
bool IsCommand(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

int Columns(char32_t c) {
  if (c < 0x80) return 1;  // printable ASCII: SafeText lets no other through
  return ::wcwidth(static_cast<wchar_t>(c));
}

struct Character {
  std::size_t at;
  std::size_t length;
  int width;
};

// The characters of a SafeText result with the columns of each.
std::vector<Character> Characters(std::string_view safe) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < safe.size();) {
    const Sequence sequence = NextSequence(safe.substr(at));
    const int width = sequence.kind == Sequence::kComplete ? Columns(sequence.code) : 1;
    characters.push_back({at, sequence.length, width < 0 ? 1 : width});
    at += sequence.length;
  }
  return characters;
}

std::string_view Mark(Charset charset) { return charset == Charset::Utf8 ? "\xE2\x80\xA6" : "~"; }

}  // namespace

Charset LocaleCharset() {
  const std::string_view codeset = ::nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8" ? Charset::Utf8 : Charset::Ascii;
}

std::string SafeText(std::string_view bytes, Charset charset) {
  std::string safe;
  safe.reserve(bytes.size());
  while (!bytes.empty()) {
    const Sequence sequence = NextSequence(bytes);
    const std::string_view character = bytes.substr(0, sequence.length);
    bytes.remove_prefix(sequence.length);
    if (sequence.kind != Sequence::kComplete)
      safe.append(charset == Charset::Utf8 ? kReplacement : "?");
    else if (IsCommand(sequence.code) || (charset == Charset::Ascii && sequence.code >= 0x80) ||
             Columns(sequence.code) < 0)
      safe.push_back('?');
    else
      safe.append(character);
  }
  return safe;
}

int TextWidth(std::string_view safe) {
  int width = 0;
  for (const Character& c : Characters(safe)) width += c.width;
  return width;
}

std::string CutEnd(std::string_view safe, int columns, Charset charset) {
  if (TextWidth(safe) <= columns) return std::string(safe);
  if (columns <= 0) return {};
  const int room = columns - 1;  // the mark takes one column
  int width = 0;
  std::size_t end = 0;
  for (const Character& c : Characters(safe)) {
    if (width + c.width > room) break;
    width += c.width;
    end = c.at + c.length;
  }
  return std::string(safe.substr(0, end)) + std::string(Mark(charset));
}

std::string CutStart(std::string_view safe, int columns, Charset charset) {
  if (TextWidth(safe) <= columns) return std::string(safe);
  if (columns <= 0) return {};
  const int room = columns - 1;
  const std::vector<Character> characters = Characters(safe);
  int width = 0;
  std::size_t begin = safe.size();
  for (auto c = characters.rbegin(); c != characters.rend(); ++c) {
    if (width + c->width > room) break;
    width += c->width;
    begin = c->at;
  }
  // A combining mark left at the front would join the mark before it.
  while (begin < safe.size()) {
    const Sequence sequence = NextSequence(safe.substr(begin));
    if (sequence.kind != Sequence::kComplete || Columns(sequence.code) != 0) break;
    begin += sequence.length;
  }
  return std::string(Mark(charset)) + std::string(safe.substr(begin));
}

}  // namespace dgmap::browse
