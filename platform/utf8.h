// UTF-8 as its definition has it (no overlong forms, no encoded surrogates,
// nothing past U+10FFFF), decoded in one place for every part of the
// project: the Windows host's names and console, and the map's pages and
// records. Pure functions of text, no host call, so they build and are
// tested anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dirgauge::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// What the bytes at the start of a text hold.
struct Sequence {
  enum Kind {
    kComplete,  // a character: `length` bytes of it, its `code`
    kCut,       // the start of a character that the text ends in the middle of (`length`: all that is left)
    kInvalid,   // a byte that can start or continue no valid sequence (`length` 1)
  } kind;
  std::size_t length = 1;
  char32_t code = 0;
};

// The sequence at the start of `bytes`, which is not empty. The bounds of
// the second byte rule out overlong forms, surrogates and code points past
// U+10FFFF, as the definition does.
constexpr Sequence NextSequence(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Sequence::kComplete, 1, lead};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Sequence::kInvalid};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {Sequence::kCut, bytes.size()};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < low || byte > high) return {Sequence::kInvalid};
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (byte & 0x3F);
  }
  return {Sequence::kComplete, length, code};
}

inline void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

inline void AppendUtf16(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (code >> 10));
  out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// Moves the character at the start of `text` (not empty) to `out` as
// valid UTF-8: its bytes, or U+FFFD for a byte that starts none, or for
// the start of one that `text` ends in.
inline void MoveCharacter(std::string_view& text, std::string& out) {
  const Sequence sequence = NextSequence(text);
  if (sequence.kind == Sequence::kComplete)
    out.append(text.substr(0, sequence.length));
  else
    AppendUtf8(kReplacement, out);
  text.remove_prefix(sequence.length);
}

// `text` with what is no character replaced as MoveCharacter does.
inline std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) MoveCharacter(text, valid);
  return valid;
}

// `text` in UTF-16, with the same replacements.
inline std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  while (!text.empty()) {
    const Sequence sequence = NextSequence(text);
    AppendUtf16(sequence.kind == Sequence::kComplete ? sequence.code : kReplacement, wide);
    text.remove_prefix(sequence.length);
  }
  return wide;
}

}  // namespace dirgauge::utf8
