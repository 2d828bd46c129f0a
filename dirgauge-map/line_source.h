// Reads a report line by line from a stream, in large blocks. The stream
// may hold the report as it is or gzip-compressed; the first bytes tell.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dgmap {

class GzipInput;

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
  ~LineSource();

  // The next line, valid until the next call; false at the end of input.
  // Compressed input that ends before its data does (cut short, damaged)
  // ends with a line that is not ended, empty if need be, so that the
  // reader takes the report as stopped there; when not a byte of text came
  // out of it, Next throws ReportError.
  bool Next(SourceLine& line);

  // Why compressed input ended early, for the messages; empty while the
  // input is whole or not compressed.
  std::string damage() const;

 private:
  bool Refill();
  std::size_t ReadBytes(char* to, std::size_t room);

  std::FILE* stream_;
  std::size_t max_line_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool started_ = false;
  bool damage_shown_ = false;
  std::unique_ptr<GzipInput> gzip_;
  std::uint64_t text_bytes_ = 0;
  std::uint64_t line_number_ = 0;
};

}  // namespace dgmap
