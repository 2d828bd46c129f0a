#include "dirgauge-map/stop_lines.h"

#include "report/report_format.h"

namespace dgmap {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// "Runtime error " + 3 digits + " at " + 4 hex + ":" + 4 hex + "."
constexpr std::string_view kPattern = dirgauge::report_format::kRuntimeErrorPattern;

// Whether `text` matches the pattern's first text.size() characters.
bool MatchesPattern(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char want = kPattern[i];
    const char got = text[i];
    const bool ok = want == 'd' ? IsDigit(got) : want == 'h' ? IsUpperHex(got) : got == want;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::size_t RuntimeErrorAt(std::string_view text) {
  if (text.size() < kPattern.size()) return std::string_view::npos;
  const std::size_t at = text.size() - kPattern.size();
  return MatchesPattern(text.substr(at)) ? at : std::string_view::npos;
}

std::size_t CutRuntimeErrorAt(std::string_view text) {
  // The message holds no other 'R' than its first character, so at most
  // one place can be its start.
  const std::size_t from = text.size() > kPattern.size() ? text.size() - kPattern.size() : 0;
  for (std::size_t at = from; at < text.size(); ++at)
    if (text[at] == kPattern.front() && MatchesPattern(text.substr(at))) return at;
  return std::string_view::npos;
}

namespace {
using dirgauge::report_format::kWholeStops;
constexpr std::string_view kWriteStop = dirgauge::report_format::kCannotWrite;
}  // namespace

bool IsHostStopMessage(std::string_view text) {
  for (std::string_view message : kWholeStops)
    if (text == message) return true;
  return text.starts_with(kWriteStop);
}

bool IsCutHostStopMessage(std::string_view text) {
  if (text.empty()) return false;
  for (std::string_view message : kWholeStops)
    if (message.starts_with(text)) return true;
  return kWriteStop.starts_with(text) || text.starts_with(kWriteStop);
}

}  // namespace dgmap
