/*
 * Recognises the lines a stopped run leaves behind: a runtime error by its fixed-length form at
 * the end of the text, the other messages by their whole text or their beginning.
 */
#include "dirgauge-map/stop_lines.h"

#include <array>

namespace dgmap {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

// "Runtime error " + 3 digits + " at " + 4 hex + ":" + 4 hex + "."
constexpr std::string_view kPattern = "Runtime error ddd at hhhh:hhhh.";

// `text` must hold at least kPattern.size() characters. In the pattern d and h stand for classes
// of characters, which works because its fixed words contain neither letter.
bool MatchesPattern(std::string_view text) {
    for (size_t i = 0; i < kPattern.size(); ++i) {
        const char want = kPattern[i];
        const char got = text[i];
        const bool ok = want == 'd' ? IsDigit(got) : want == 'h' ? IsUpperHex(got) : got == want;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

size_t RuntimeErrorAt(std::string_view text) {
    if (text.size() < kPattern.size()) return std::string_view::npos;
    const size_t at = text.size() - kPattern.size();
    return MatchesPattern(text.substr(at)) ? at : std::string_view::npos;
}

bool IsHostStopMessage(std::string_view text) {
    constexpr std::array<std::string_view, 4> kWhole = {"Out of memory!", "Stack Overflow!", "Too many open files!",
                                                        "Cannot determine the current directory"};
    for (std::string_view message : kWhole)
        if (text == message) return true;
    return text.starts_with("Cannot write the report: ");
}

}  // namespace dgmap
