// Reads a report line by line from a stream, in large blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dgmap {

struct SourceLine {
  std::string_view text;  // without its line end (LF, or CR LF)
  bool ended = false;     // false: the stream stopped inside this line
  uint64_t number = 0;    // counted from 1
};

class LineSource {
 public:
  // Reads from `stream`, which the caller keeps open. Lines longer than
  // `maxLine` bytes are refused (Next throws), so a file with no line end
  // cannot make the reader hold all of it.
  explicit LineSource(std::FILE* stream, size_t maxLine = size_t{64} << 20);
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // The next line, valid until the next call; false at the end of input.
  bool Next(SourceLine& line);

  // Bytes read so far.
  uint64_t BytesRead() const { return bytesRead_; }

 private:
  bool Refill();

  std::FILE* stream_;
  size_t maxLine_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  uint64_t lineNumber_ = 0;
  uint64_t bytesRead_ = 0;
};

}  // namespace dgmap
