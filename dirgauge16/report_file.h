// The DOS edition's report file: a text file bound to handle 1 as the
// program found it (nothing is opened or created), with a 128-byte buffer.
//
// Where the buffer goes to the host depends on what handle 1 is:
// - a character device (console, printer, null device): when it is full and
//   at the end of every write statement, so that everything shows at once;
// - a file or a pipe: only when it is full and when the file is closed.
//
// Into a file or a pipe the buffers go to the host's report output, which
// may keep several and write them at once. Nothing of that shows: a buffer
// that fails fails at the check of the statement that filled it, with the
// bytes a write of its own would have left, and what the output keeps goes
// out before the scan and at the close (and, by the host, at every stop).
//
// A write statement is one call of Write or WriteLine. A failure inside it
// is remembered, the rest of the statement is skipped, and the check at its
// end stops the run with a run-time error at the statement's place: the
// host's error code, or 101 when the host took fewer bytes than asked (the
// disk is full: a host asks a pipe or a socket for the rest itself, so only
// a file comes back short). A character device that takes fewer bytes is
// not asked again and is not an error: what it took is on the screen.
#pragma once

#include <cstddef>
#include <string_view>

#include "dirgauge16/runtime_error.h"
#include "platform/platform.h"
#include "report/block_buffer.h"

namespace dirgauge {

class ReportFile {
 public:
  // Binds the file to handle 1 of `host` and asks what kind of handle it is.
  explicit ReportFile(Platform& host);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // One write statement of `text`, then its check.
  void Write(std::string_view text, CodePlace place);
  // One write statement of `text` and a line end (CR LF), then its check.
  void WriteLine(std::string_view text, CodePlace place);

  // The check alone, for the step that opened the file.
  void Check(CodePlace place);

  // Sends the full buffers the output keeps, then the check of the
  // statement that filled the one that failed, if one did.
  void SendHeld();

  // Writes out what the buffer still holds, then the check. Handle 1 stays
  // open.
  void Close(CodePlace place);

 private:
  static constexpr std::size_t kBufferSize = 128;
  // Buffers handed to the output that the host has not taken yet, at most:
  // all it keeps, and the one being handed.
  static constexpr std::size_t kMostPending = BlockOutput::kMostKept / kBufferSize + 1;

  void Put(std::string_view text);
  void Flush();
  void HandBuffer(std::size_t size);
  void SendKeptBuffers();
  void Deliver(Delivery delivery);
  void EndStatement();
  void StopIfFailed();

  Platform& host_;
  BlockOutput& output_;
  bool device_;
  int error_ = 0;
  CodePlace statement_{};    // of the write statement under way
  CodePlace error_place_{};  // of the statement whose buffer failed
  BlockBuffer<kBufferSize> buffer_;
  // The statement that filled each buffer handed and not taken yet, the
  // oldest at `first_pending_`, in a ring.
  CodePlace pending_places_[kMostPending]{};
  std::size_t first_pending_ = 0;
  std::size_t pending_ = 0;
  std::size_t pending_sent_ = 0;  // bytes of the pending buffers the host has taken
};

}  // namespace dirgauge
