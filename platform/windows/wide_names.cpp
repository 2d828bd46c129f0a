/*
 * Converts between UTF-16 host names and UTF-8 text, one code point at a time. Towards UTF-8,
 * surrogate pairs are joined, and what cannot be shown becomes a question mark. Towards UTF-16,
 * each step classifies the sequence at the front of the text as complete, cut or invalid, and the
 * decoder carries a cut one over to its next piece. Malformed input never stops either direction.
 */
#include "platform/windows/wide_names.h"

namespace dirgauge {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t code, std::string& out) {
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

// The reverse of the pairing in AppendShownName: U+1F600 less 0x10000 is 0xF600, whose upper ten
// bits 0x3D and lower ten 0x200 give D83D DE00.
void AppendUtf16(char32_t code, std::u16string& out) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (code >> 10));
  out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// What one UTF-8 sequence at the start of `bytes` holds.
struct Sequence {
  enum Kind { kComplete, kCut, kInvalid } kind;
  std::size_t length = 1;  // bytes it takes (kInvalid: the one byte dropped)
  char32_t code = 0;
};

// The second byte bounds exclude overlong forms, surrogates and code points
// past U+10FFFF, as the UTF-8 definition does.
Sequence NextSequence(std::string_view bytes) {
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
    // Reached only while the bytes so far are valid: E2 82 alone is cut, but E0 80 is already
    // invalid.
    if (i == bytes.size()) return {Sequence::kCut};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < low || byte > high) return {Sequence::kInvalid};
    // The narrowed bounds hold for the second byte only; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (byte & 0x3F);
  }
  return {Sequence::kComplete, length, code};
}

}  // namespace

void AppendShownName(std::u16string_view name, std::string& out) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char32_t unit = name[i];
    // D83D DE00 becomes 0x10000 + 0xF400 + 0x200, which is U+1F600. A high surrogate at the end of
    // the name or before another unit falls through to the question mark.
    if (IsHighSurrogate(unit) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit < 32 || unit == 127 || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out += '?';
    } else {
      AppendUtf8(unit, out);
    }
  }
}

void Utf8Decoder::Decode(std::string_view piece, std::u16string& out) {
  // Declared out here because `piece` may view it until the loop ends.
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(piece);
    piece = joined;
    pending_.clear();
  }
  while (!piece.empty()) {
    const Sequence sequence = NextSequence(piece);
    if (sequence.kind == Sequence::kCut) {
      pending_.assign(piece);
      return;
    }
    if (sequence.kind == Sequence::kComplete) {
      AppendUtf16(sequence.code, out);
    } else {
      out += kReplacement;
    }
    // An invalid sequence gives up just its first byte and the rest is read afresh, so E2 82 41
    // becomes two U+FFFD and then "A".
    piece.remove_prefix(sequence.length);
  }
}

void Utf8Decoder::Finish(std::u16string& out) {
  // However many bytes are waiting, they become a single U+FFFD.
  if (!pending_.empty()) out += kReplacement;
  pending_.clear();
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string wide;
  Utf8Decoder decoder;
  decoder.Decode(text, wide);
  decoder.Finish(wide);
  return wide;
}

}  // namespace dirgauge
