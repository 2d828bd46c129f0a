// Reads a report line by line from a stream, in large blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dgmap {

struct SourceLine {
  std::string_view text;     // without its line end (LF, or CR LF)
  bool ended = false;        // false: the stream stopped inside this line
  std::uint64_t number = 0;  // counted from 1
};

class LineSource {
 public:
  // Reads from `stream`, which the caller keeps open. Lines longer than
  // `max_line` bytes are refused (Next throws), so a file with no line end
  // cannot make the reader hold all of it.
  explicit LineSource(std::FILE* stream, std::size_t max_line = std::size_t{64} << 20);
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // The next line, valid until the next call; false at the end of input.
  bool Next(SourceLine& line);

  // Bytes read so far.
  std::uint64_t BytesRead() const { return bytes_read_; }

 private:
  bool Refill();

  std::FILE* stream_;
  std::size_t max_line_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  std::uint64_t line_number_ = 0;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace dgmap
