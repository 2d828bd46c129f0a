// Standard output of the 32-bit edition. On a character device every piece
// of text goes out the moment it is produced; on a file or a pipe text is
// gathered in a 512-character buffer, which goes to the host's report output
// whenever it fills. The host may keep several full buffers to write them at
// once; what it keeps goes out before the run goes quiet (the scan), at the
// end, and at every stop. A host that takes part of the text is asked for
// the rest while it takes some. A failed write is never ignored: the stream
// hands the error to its owner, who stops the run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "report/block_buffer.h"
#include "report/report_format.h"

namespace dirgauge {

class ReportStream {
 public:
  // Given the host the write failed on and its error.
  using FailureHandler = void (*)(Platform& host, int error);

  // Binds the stream to handle 1 of `host`. `on_failure` must not return.
  ReportStream(Platform& host, FailureHandler on_failure);
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;

  void Put(std::string_view text);
  // `count` blanks: the indentation of a line, which on a deep tree is
  // most of its text. On a character device each blank is a piece of its own.
  void PutBlanks(std::size_t count);
  // `text` and then `end`, which a character device takes as one piece.
  void Put(std::string_view text, std::string_view end);
  void PutLineEnd() { Put(report_format::kLineEnd); }

  // Sends the full buffers the host keeps; the partly filled one stays.
  void SendHeld();

  // Writes out whatever is still buffered or kept.
  void Flush();

 private:
  static constexpr std::size_t kBufferSize = 512;
  void HandBuffer();
  void Deliver(Delivery delivery);
  void WriteOut(const char* data, std::size_t size);

  Platform& host_;
  BlockOutput& output_;
  FailureHandler on_failure_;
  bool unbuffered_;
  BlockBuffer<kBufferSize> buffer_;
  std::string piece_;  // a piece put together for a character device
};

}  // namespace dirgauge
