#include "dirgauge16/report_file.h"

#include <algorithm>
#include <cstring>

#include "report/report_format.h"

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

ReportFile::ReportFile(Platform& host)
    : host_(host),
      output_(host.ReportOutput()),
      device_(host.KindOfHandle(kStandardOutput) == HandleKind::kCharacterDevice) {}

void ReportFile::Write(std::string_view text, CodePlace place) {
  statement_ = place;
  Put(text);
  EndStatement();
}

void ReportFile::WriteLine(std::string_view text, CodePlace place) {
  statement_ = place;
  Put(text);
  Put(report_format::kLineEnd);
  EndStatement();
}

void ReportFile::Check(CodePlace place) {
  if (error_ != 0) RunError(host_, error_, place);
}

void ReportFile::SendHeld() {
  if (error_ == 0) SendKeptBuffers();
  StopIfFailed();
}

void ReportFile::Close(CodePlace place) {
  statement_ = place;
  if (error_ == 0) Flush();
  if (error_ == 0) SendKeptBuffers();
  StopIfFailed();
}

// Once a write has failed, the rest of the statement goes nowhere: the check
// at its end stops the run anyway.
void ReportFile::Put(std::string_view text) {
  while (!text.empty() && error_ == 0) {
    buffer_.Fill(text);
    if (buffer_.Full()) Flush();
  }
}

// One request per buffer: a file that takes less is full, and asking again
// would only write a torn block.
void ReportFile::Flush() {
  if (buffer_.Empty()) return;
  const std::size_t size = buffer_.Size();
  buffer_.Clear();
  if (!device_) {
    HandBuffer(size);
    return;
  }
  const WriteOutcome outcome = host_.Write(kStandardOutput, buffer_.Data(), size);
  error_place_ = statement_;
  if (outcome.error != 0) error_ = outcome.error;
}

void ReportFile::HandBuffer(std::size_t size) {
  pending_places_[(first_pending_ + pending_) % kMostPending] = statement_;
  ++pending_;
  for (;;) {
    const BlockOutput::Handed handed = output_.Hand(buffer_.Data(), size);
    Deliver(handed.delivery);
    if (error_ != 0 || handed.taken) return;
  }
}

void ReportFile::SendKeptBuffers() { Deliver(output_.Flush()); }

// The buffers end where a write of each by itself would have ended: a short
// count that stops inside a buffer is that buffer's short count (the disk is
// full), while one that stops where a buffer ends only means that the next
// buffer's write comes next. Every buffer but the last is whole, so the
// failing one is found by counting.
void ReportFile::Deliver(Delivery delivery) {
  for (;;) {
    pending_sent_ += delivery.sent;
    if (delivery.complete) break;
    if (delivery.error != 0 || delivery.sent == 0 || pending_sent_ % kBufferSize != 0) {
      error_ = delivery.error != 0 ? delivery.error : kRunErrorDiskFull;
      error_place_ = pending_places_[(first_pending_ + pending_sent_ / kBufferSize) % kMostPending];
      output_.Drop();
      pending_ = 0;
      pending_sent_ = 0;
      return;
    }
    delivery = output_.Flush();
  }
  // What was taken ends where a buffer does, or is the last buffer.
  const std::size_t taken = std::min(pending_, (pending_sent_ + kBufferSize - 1) / kBufferSize);
  first_pending_ = (first_pending_ + taken) % kMostPending;
  pending_ -= taken;
  pending_sent_ = 0;
}

// The place is that of the statement whose buffer failed: this one, or one
// whose buffer the host held until now.
void ReportFile::EndStatement() {
  if (device_ && error_ == 0) Flush();
  StopIfFailed();
}

void ReportFile::StopIfFailed() {
  if (error_ != 0) RunError(host_, error_, error_place_);
}

}  // namespace dirgauge
