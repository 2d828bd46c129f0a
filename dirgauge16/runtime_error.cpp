#include "dirgauge16/runtime_error.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/report_format.h"

namespace dirgauge {

namespace {

constexpr int kStandardOutput = 1;

// Puts the digits of `value` in base `base`, the last first, into the
// places of `text` that hold `digit`, from the right.
void FillDigits(std::string& text, char digit, std::uint32_t value, std::uint32_t base) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (std::size_t at = text.size(); at-- > 0;) {
    if (text[at] != digit) continue;
    text[at] = kDigits[value % base];
    value /= base;
  }
}

}  // namespace

std::string RunErrorMessage(int number, CodePlace place) {
  std::string text(report_format::kRuntimeErrorPattern);
  FillDigits(text, 'd', static_cast<std::uint32_t>(number), 10);
  FillDigits(text, 'h', std::uint32_t{place.segment} << 16 | place.offset, 16);
  text += report_format::kLineEnd;
  return text;
}

void RunError(Platform& host, int number, CodePlace place) {
  const std::string message = RunErrorMessage(number, place);
  host.Write(kStandardOutput, message.data(), message.size());
  host.Exit(number);
  std::abort();  // Exit does not return
}

}  // namespace dirgauge
