// The text inside gzip-compressed input: one member, or several in a row
// (as `cat a.gz b.gz` and block-wise compressors make them).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace dgmap {

class GzipInput {
 public:
  virtual ~GzipInput() = default;

  // Up to `room` (at least 1) bytes of text into `to`; 0 once the text
  // ends, whole or not. Throws ReadFailure when the host fails to give the
  // compressed bytes.
  virtual std::size_t Read(char* to, std::size_t room) = 0;

  // Why the text ended before the compressed data's own end (cut short,
  // damaged, followed by bytes that are not gzip data); empty while it is
  // whole.
  virtual const std::string& damage() const = 0;
};

// Whether `first_bytes` (two or more) begin gzip data: its two magic bytes.
// A report begins with its title, or with a byte order mark.
inline bool IsGzipStart(std::string_view first_bytes) { return first_bytes.starts_with("\x1F\x8B"); }

// The text of `stream`, whose first bytes, `start`, the caller has read
// already. Throws ReportError when this build reads no compressed input.
std::unique_ptr<GzipInput> OpenGzipInput(std::FILE* stream, std::string_view start);

}  // namespace dgmap
