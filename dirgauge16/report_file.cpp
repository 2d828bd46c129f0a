#include "dirgauge16/report_file.h"

#include <cstring>

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

ReportFile::ReportFile(Platform& host)
    : host_(host), device_(host.KindOfHandle(kStandardOutput) == HandleKind::kCharacterDevice) {}

void ReportFile::Write(std::string_view text, CodePlace place) {
  Put(text);
  EndStatement(place);
}

void ReportFile::WriteLine(std::string_view text, CodePlace place) {
  Put(text);
  Put("\r\n");
  EndStatement(place);
}

void ReportFile::Check(CodePlace place) {
  if (error_ != 0) RunError(host_, error_, place);
}

void ReportFile::Close(CodePlace place) {
  if (error_ == 0) Flush();
  Check(place);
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
  const WriteOutcome outcome = host_.Write(kStandardOutput, buffer_.Data(), size);
  if (outcome.error != 0) {
    error_ = outcome.error;
  } else if (outcome.written < size && !device_) {
    error_ = kRunErrorDiskFull;
  }
}

void ReportFile::EndStatement(CodePlace place) {
  if (device_ && error_ == 0) Flush();
  Check(place);
}

}  // namespace dirgauge
