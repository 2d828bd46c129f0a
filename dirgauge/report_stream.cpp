#include "dirgauge/report_stream.h"

#include <cstring>

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

ReportStream::ReportStream(Platform& host, FailureHandler on_failure)
    : host_(host),
      output_(host.ReportOutput()),
      on_failure_(on_failure),
      unbuffered_(host.KindOfHandle(kStandardOutput) == HandleKind::kCharacterDevice) {}

void ReportStream::Put(std::string_view text) {
  if (unbuffered_) {
    WriteOut(text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    buffer_.Fill(text);
    if (buffer_.Full()) HandBuffer();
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
    if (buffer_.Full()) HandBuffer();
  }
}

void ReportStream::Flush() {
  if (!buffer_.Empty()) HandBuffer();
  SendHeld();
}

// The buffer goes to the report output as it is, which keeps it if it can.
void ReportStream::HandBuffer() {
  const std::size_t size = buffer_.Size();
  buffer_.Clear();
  for (;;) {
    const BlockOutput::Handed handed = output_.Hand(buffer_.Data(), size);
    Deliver(handed.delivery);
    if (handed.taken) return;
  }
}

void ReportStream::SendHeld() { Deliver(output_.Flush()); }

// Short counts are asked again as in WriteOut; a failure forgets what the
// output still keeps, since the run stops.
void ReportStream::Deliver(Delivery delivery) {
  while (!delivery.complete) {
    if (delivery.error != 0 || delivery.sent == 0) {
      output_.Drop();
      on_failure_(host_, delivery.error);
    }
    delivery = output_.Flush();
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
