/*
 * Hands out a report's lines as views into one growing buffer. Next looks for a line feed between
 * begin_ and end_, the bytes read but not yet returned, and calls Refill when there is none;
 * Refill takes its bytes from ReadBytes, which reads the stream or the inflater. Any Refill may
 * move or reallocate the buffer, which is why a line lasts only until the next call.
 */
#include "dirgauge-map/line_source.h"

#include <cstring>

#include "dirgauge-map/gzip_input.h"
#include "dirgauge-map/report_error.h"

namespace dgmap {
namespace {
constexpr std::size_t kBlock = std::size_t{1} << 20;
}

LineSource::LineSource(std::FILE* stream, std::size_t max_line)
    : stream_(stream), max_line_(max_line), buffer_(kBlock) {}

// Defined here, where GzipInput is a complete type, as the unique_ptr needs to delete it.
LineSource::~LineSource() = default;

std::string LineSource::damage() const { return gzip_ != nullptr ? gzip_->damage() : std::string(); }

// The input's next bytes of text. The first block read decides whether the
// input is compressed: then it goes to the inflater as its first bytes.
std::size_t LineSource::ReadBytes(char* to, std::size_t room) {
  if (gzip_ != nullptr) return gzip_->Read(to, room);
  const std::size_t got = std::fread(to, 1, room, stream_);
  // Bytes that arrive before a read error are still delivered; the error is thrown once a read
  // yields none.
  if (got == 0 && std::ferror(stream_)) throw ReadFailure();
  if (started_) return got;
  started_ = true;
  if (!IsGzipStart(std::string_view(to, got))) return got;
  gzip_ = OpenGzipInput(stream_, std::string_view(to, got));
  return gzip_->Read(to, room);
}

// Moves what is left of the buffer to its front and reads more behind it.
// False when nothing more could be read.
bool LineSource::Refill() {
  // The end is remembered, so the stream is not read again after it.
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    if (buffer_.size() > max_line_) throw ReportError(line_number_ + 1, "a line end within 64 MiB");
    buffer_.resize(buffer_.size() * 2);
  }
  const std::size_t got = ReadBytes(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  text_bytes_ += got;
  return true;
}

bool LineSource::Next(SourceLine& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const char* from = buffer_.data() + scanned;
    const void* newline = std::memchr(from, '\n', end_ - scanned);
    if (newline != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer_.data());
      std::size_t length = at - begin_;
      if (length > 0 && buffer_[at - 1] == '\r') --length;
      line = SourceLine{std::string_view(buffer_.data() + begin_, length), true, ++line_number_};
      begin_ = at + 1;
      return true;
    }
    const std::size_t pending = end_ - begin_;
    if (!Refill()) {
      const std::string damaged = damage();
      // Damaged input gets one unended line even with nothing pending; damage_shown_ keeps the
      // next call from giving it again.
      if (end_ == begin_ && (damaged.empty() || damage_shown_)) return false;
      if (text_bytes_ == 0) throw ReportError(1, "a report inside the gzip data (" + damaged + ")");
      damage_shown_ = true;
      line = SourceLine{std::string_view(buffer_.data() + begin_, end_ - begin_), false, ++line_number_};
      begin_ = end_;
      return true;
    }
    // Refill may have moved the pending bytes to the front, so the position is worked out afresh
    // and they are not searched twice: with begin_ 100 and end_ 150, the search resumes at 50.
    scanned = begin_ + pending;
  }
}

}  // namespace dgmap
