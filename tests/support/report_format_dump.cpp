// Prints what report/report_format.h holds as one JSON object, for the
// check that tools/report_format.py holds the same.
#include <cstdio>
#include <string>
#include <string_view>

#include "report/report_format.h"

namespace {

namespace format = dirgauge::report_format;

// Quotes the text and escapes double quotes, backslashes, CR and LF; every other byte passes
// through unchanged.
std::string Json(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    // Adds only the escaping backslash; the character itself follows from the last branch below,
    // so a"b becomes a\"b. CR and LF are instead replaced whole by two characters.
    if (c == '"' || c == '\\') json += '\\';
    if (c == '\r') {
      json += "\\r";
    } else if (c == '\n') {
      json += "\\n";
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Numbers go out without quotes. A single char would also choose this overload and be written as
// its code, which is why `main` wraps the path separator in a one-character string_view.
std::string Json(std::size_t number) { return std::to_string(number); }

// Writes both the rule's length and the finished rule, so a difference in how the rule is built
// shows even when the lengths agree.
std::string Edition(const format::EditionFormat& edition) {
  return "{\"name\":" + Json(edition.name) + ",\"title\":" + Json(edition.title) +
         ",\"credits\":" + Json(edition.credits) + ",\"columns\":" + Json(edition.columns) +
         ",\"absolute\":" + Json(edition.absolute) + ",\"rule_length\":" + Json(edition.rule_length) +
         ",\"after_base\":" + Json(edition.after_base) + ",\"after_path\":" + Json(edition.after_path) +
         ",\"rule\":" + Json(format::Rule(edition)) + "}";
}

}  // namespace

int main() {
  std::string stops;
  // The comma goes before each stop but the first. Even an empty stop adds its two quotes, so the
  // test for the first one holds.
  for (const std::string_view stop : format::kWholeStops) stops += (stops.empty() ? "" : ",") + Json(stop);
  // The keys are listed by hand: a constant added to the header takes part in the check only once
  // it is added here.
  const std::string json =
      "{\"LINE_END\":" + Json(format::kLineEnd) + ",\"HEADER_LINES\":" + Json(format::kHeaderLines) +
      ",\"CREDITS_START\":" + Json(format::kCreditsStart) + ",\"BASE_LABEL\":" + Json(format::kBaseLabel) +
      ",\"SIZE_WIDTH\":" + Json(format::kSizeWidth) + ",\"SHARE_WIDTH\":" + Json(format::kShareWidth) +
      ",\"SHARE_END\":" + Json(format::kShareEnd) + ",\"INDENT_PER_LEVEL\":" + Json(format::kIndentPerLevel) +
      ",\"PATH_SEPARATOR\":" + Json(std::string_view(&format::kPathSeparator, 1)) +
      ",\"DASHES\":" + Json(format::kDashes) + ",\"DIRGAUGE\":" + Edition(format::kDirgauge) +
      ",\"DIRGAUGE16\":" + Edition(format::kDirgauge16) + ",\"OUT_OF_MEMORY\":" + Json(format::kOutOfMemory) +
      ",\"STACK_OVERFLOW\":" + Json(format::kStackOverflow) +
      ",\"TOO_MANY_OPEN_FILES\":" + Json(format::kTooManyOpenFiles) +
      ",\"CURRENT_DIRECTORY_UNKNOWN\":" + Json(format::kCurrentDirectoryUnknown) +
      ",\"CANNOT_WRITE\":" + Json(format::kCannotWrite) + ",\"WHOLE_STOPS\":[" + stops +
      "],\"RUNTIME_ERROR_PATTERN\":" + Json(format::kRuntimeErrorPattern) + "}\n";
  // The flush belongs to the result: fputs may only fill the buffer, so a failed write can first
  // show there. Either failure makes the exit status 1.
  return std::fputs(json.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
