/*
 * Makes valid UTF-8 of any bytes, one character at a time: a length check at the front of the text
 * decides between copying a whole sequence and replacing a single byte.
 */
#include "dirgauge-map/utf8.h"

namespace dgmap {
namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

// The text must not be empty, as byte 0 is read before any size check.
std::size_t ValidSequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    // E0 80 80 would spell U+0000 in three bytes; the raised bound refuses such overlong forms, as
    // F0's does below.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(byte(i))) return 0;
  return length;
}

void MoveCharacter(std::string_view& text, std::string& out) {
  const std::size_t length = ValidSequenceLength(text);
  if (length == 0) {
    out.append("\xEF\xBF\xBD");
    // Only one byte goes, so E2 82 41 gives two U+FFFD and keeps the A.
    text.remove_prefix(1);
  } else {
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) MoveCharacter(text, result);
  return result;
}

}  // namespace dgmap
