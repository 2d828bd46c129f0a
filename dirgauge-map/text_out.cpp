/*
 * Gathers output in one string and hands it to a C stream in blocks of about 1 MiB, so that short
 * appends cost no write each. Text, JSON and CSV appends check the size when done; single
 * characters and numbers wait for the next of these or for Flush. The first failure is remembered:
 * later text is dropped and Flush keeps returning false.
 */
#include "dirgauge-map/text_out.h"

#include <charconv>

#include "platform/utf8.h"

namespace dgmap {
namespace {
constexpr std::size_t kSpillAt = std::size_t{1} << 20;
}

// Spill runs after an append, so the buffer passes the limit before it empties; the spare 4096
// bytes let short pieces do so without a reallocation.
TextOut::TextOut(std::FILE* stream) : stream_(stream) { buffer_.reserve(kSpillAt + 4096); }

// The result is lost here, so a caller who must know of a failure calls Flush first.
TextOut::~TextOut() { Flush(); }

void TextOut::Spill() {
  if (buffer_.size() >= kSpillAt) Flush();
}

bool TextOut::Flush() {
  if (!buffer_.empty() && !failed_) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) failed_ = true;
  }
  // Cleared after a failure too, or the buffer would keep growing.
  buffer_.clear();
  if (!failed_ && std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}

TextOut& TextOut::operator<<(std::string_view text) {
  buffer_.append(text);
  Spill();
  return *this;
}

TextOut& TextOut::operator<<(char c) {
  buffer_.push_back(c);
  return *this;
}

TextOut& TextOut::operator<<(std::int64_t number) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  buffer_.append(digits, end);
  return *this;
}

TextOut& TextOut::operator<<(std::uint64_t number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  buffer_.append(digits, end);
  return *this;
}

void TextOut::JsonString(std::string_view text) {
  buffer_.push_back('"');
  JsonStringPiece(text);
  buffer_.push_back('"');
}

// A multi-byte character must lie whole within one piece, since each call looks at its own text
// only.
void TextOut::JsonStringPiece(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  while (!text.empty()) {
    // Most names are plain: copy the run of bytes that need no escape at once.
    std::size_t plain = 0;
    while (plain < text.size()) {
      const auto b = static_cast<unsigned char>(text[plain]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\' || b == '<' || b == '>' || b == '&') break;
      ++plain;
    }
    buffer_.append(text.data(), plain);
    text.remove_prefix(plain);
    if (text.empty()) break;
    const auto c = static_cast<unsigned char>(text.front());
    if (c >= 0x80) {
      dirgauge::utf8::MoveCharacter(text, buffer_);
      continue;
    }
    text.remove_prefix(1);
    if (c == '"' || c == '\\') {
      buffer_.push_back('\\');
      buffer_.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      buffer_.append("\\n");
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
      // Two hex digits are enough, as these are all below 0x80: < is 0x3C and ends in 3c.
      buffer_.append("\\u00");
      buffer_.push_back(kHex[c >> 4]);
      buffer_.push_back(kHex[c & 15]);
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
  }
  Spill();
}

void TextOut::CsvField(std::string_view text) {
  // A semicolon too: spreadsheets in many languages split CSV there, and
  // what follows one would begin a cell of its own.
  const bool quote =
      text.find_first_of(",;\"\r\n") != std::string_view::npos || text.starts_with(' ') || text.ends_with(' ');
  if (!quote) {
    buffer_.append(text);
  } else {
    buffer_.push_back('"');
    for (char c : text) {
      // A quote inside is doubled: a"b goes out as "a""b".
      if (c == '"') buffer_.push_back('"');
      buffer_.push_back(c);
    }
    buffer_.push_back('"');
  }
  Spill();
}

}  // namespace dgmap
