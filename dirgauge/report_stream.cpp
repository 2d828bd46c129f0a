#include "dirgauge/report_stream.h"

#include <cstring>

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

ReportStream::ReportStream(Platform& host, FailureHandler on_failure)
    : host_(host),
      on_failure_(on_failure),
      unbuffered_(host.KindOfHandle(kStandardOutput) == HandleKind::kCharacterDevice) {}

void ReportStream::Put(std::string_view text) {
  if (unbuffered_) {
    WriteOut(text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    buffer_.Fill(text);
    if (buffer_.Full()) PassOn();
  }
}

void ReportStream::Put(std::string_view text, std::string_view end) {
  if (!unbuffered_) {
    Put(text);
    Put(end);
    return;
  }
  piece_.assign(text);
  piece_ += end;
  WriteOut(piece_.data(), piece_.size());
}

void ReportStream::PutBlanks(std::size_t count) {
  if (unbuffered_) {
    for (; count > 0; --count) WriteOut(" ", 1);
    return;
  }
  while (count > 0) {
    buffer_.Repeat(' ', count);
    if (buffer_.Full()) PassOn();
  }
}

void ReportStream::Flush() {
  if (!buffer_.Empty()) PassOn();
  SendHeld();
}

// The buffer goes to the host as it is; the host holds it if it can.
void ReportStream::PassOn() {
  const std::size_t size = buffer_.Size();
  buffer_.Clear();
  if (host_.Gather(buffer_.Data(), size)) return;
  SendHeld();
  if (host_.Gather(buffer_.Data(), size)) return;
  WriteOut(buffer_.Data(), size);
}

// Short counts are retried as in WriteOut; a failure forgets what the host
// still holds, since the run stops.
void ReportStream::SendHeld() {
  while (host_.GatheredSize() > 0) {
    const WriteOutcome outcome = host_.SendGathered();
    if (outcome.error == 0 && outcome.written > 0) continue;
    host_.DropGathered();
    on_failure_(host_, outcome.error);
  }
}

// A short count is retried, so that a pipe or a slow device may take the
// text in pieces; only a reported error, or a medium that takes nothing, is
// a failure.
void ReportStream::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const WriteOutcome outcome = host_.Write(kStandardOutput, data, size);
    if (outcome.error != 0) on_failure_(host_, outcome.error);
    if (outcome.written == 0) on_failure_(host_, 0);
    data += outcome.written;
    size -= outcome.written;
  }
}

}  // namespace dirgauge
