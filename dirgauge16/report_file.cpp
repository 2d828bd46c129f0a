#include "dirgauge16/report_file.h"

#include <cstring>

#include "report/report_format.h"

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

ReportFile::ReportFile(Platform& host)
    : host_(host), device_(host.KindOfHandle(kStandardOutput) == HandleKind::kCharacterDevice) {}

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
  if (error_ == 0) SendHeldBuffers();
  StopIfFailed();
}

void ReportFile::Close(CodePlace place) {
  statement_ = place;
  if (error_ == 0) Flush();
  if (error_ == 0) SendHeldBuffers();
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
    if (Hold(size)) return;
    SendHeldBuffers();
    if (error_ != 0 || Hold(size)) return;
  }
  const WriteOutcome outcome = host_.Write(kStandardOutput, buffer_.Data(), size);
  error_place_ = statement_;
  if (outcome.error != 0) {
    error_ = outcome.error;
  } else if (outcome.written < size && !device_) {
    error_ = kRunErrorDiskFull;
  }
}

bool ReportFile::Hold(std::size_t size) {
  if (held_ == kMostHeld || !host_.Gather(buffer_.Data(), size)) return false;
  held_places_[held_++] = statement_;
  return true;
}

// The held buffers end where a write of each by itself would have ended: a
// short count that stops inside a buffer is that buffer's short count (the
// disk is full), while one that stops where a buffer ends only means that
// the next buffer's write comes next. Every buffer but the last held one is
// whole, so the failing one is found by counting.
void ReportFile::SendHeldBuffers() {
  std::size_t sent = 0;
  while (host_.GatheredSize() > 0) {
    const WriteOutcome outcome = host_.SendGathered();
    sent += outcome.written;
    const bool inside_a_buffer = sent % kBufferSize != 0 && host_.GatheredSize() > 0;
    if (outcome.error == 0 && outcome.written > 0 && !inside_a_buffer) continue;
    error_ = outcome.error != 0 ? outcome.error : kRunErrorDiskFull;
    error_place_ = held_places_[sent / kBufferSize];
    host_.DropGathered();
  }
  held_ = 0;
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
