// A buffered sink for output text, with the escapes the formats need.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace dgmap {

class TextOut {
 public:
  // Writes to `stream`, which the caller keeps open and checks after Flush.
  explicit TextOut(std::FILE* stream);
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  ~TextOut();

  TextOut& operator<<(std::string_view text);
  TextOut& operator<<(char c);
  TextOut& operator<<(std::int64_t number);
  TextOut& operator<<(std::uint64_t number);

  // The text as valid UTF-8 (invalid bytes as U+FFFD), escaped for a JSON
  // string; `<`, `>` and `&` as \u003c, \u003e, \u0026 so that the string
  // can stand inside an HTML script element.
  void JsonString(std::string_view text);
  // The same without the quotes, for a string written in pieces.
  void JsonStringPiece(std::string_view text);
  // A field of comma-separated values, quoted where it must be.
  void CsvField(std::string_view text);

  // Writes out what is buffered; false when the stream refused it.
  bool Flush();

 private:
  void Spill();

  std::FILE* stream_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace dgmap
