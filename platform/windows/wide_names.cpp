/*
 * Converts UTF-16 names to printable UTF-8, and UTF-8 text back to UTF-16. AppendShownName takes a
 * whole name and keeps nothing, while Utf8Decoder carries an unfinished sequence from one Decode
 * to the next in pending_, so each stream needs its own decoder, and Finish after the last piece.
 */
#include "platform/windows/wide_names.h"

#include "platform/utf8.h"

namespace dirgauge {

namespace {

using utf8::Sequence;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void AppendShownName(std::u16string_view name, std::string& out) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char32_t unit = name[i];
    if (IsHighSurrogate(unit) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
      utf8::AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit < 32 || unit == 127 || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out += '?';
    } else {
      utf8::AppendUtf8(unit, out);
    }
  }
}

void Utf8Decoder::Decode(std::string_view piece, std::u16string& out) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(piece);
    // From here piece views joined, which is declared outside this block so that it outlives the
    // loop below.
    piece = joined;
    pending_.clear();
  }
  while (!piece.empty()) {
    const Sequence sequence = utf8::NextSequence(piece);
    if (sequence.kind == Sequence::kCut) {
      pending_.assign(piece);
      return;
    }
    utf8::AppendUtf16(sequence.kind == Sequence::kComplete ? sequence.code : utf8::kReplacement, out);
    piece.remove_prefix(sequence.length);
  }
}

void Utf8Decoder::Finish(std::u16string& out) {
  if (!pending_.empty()) utf8::AppendUtf16(utf8::kReplacement, out);
  pending_.clear();
}

}  // namespace dirgauge
