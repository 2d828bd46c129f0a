// The form of a report, written once: the texts, columns and line rules of
// both editions' reports. The two programs write their headers and stops
// from it; dirgauge-map and the tests read reports by it.
// tools/report_format.py holds the same for the Python side, and the suite
// checks that the two agree.
#pragma once

#include <cstddef>
#include <string_view>

namespace dirgauge::report_format {

// Every line of a report, and of a stop message, ends so.
inline constexpr std::string_view kLineEnd = "\r\n";

// The header: title, credits, an empty line, the base line, an empty line,
// two lines of column titles and the rule. The directory lines follow, then
// the closing rule, which is the header's last line again.
inline constexpr std::size_t kHeaderLines = 8;
// Both editions' credits lines begin so; a reader takes any that do.
inline constexpr std::string_view kCreditsStart = "--";
// The base line: this, the base directory as typed, the edition's after_base.
inline constexpr std::string_view kBaseLabel = " base directory ";

// A directory line: the total right-aligned in kSizeWidth columns and a
// blank; each share right-aligned in kShareWidth columns (a sign, digits, a
// point and two decimals), then kShareEnd; kIndentPerLevel blanks for each
// level below the base and as many for the base itself; the path (the
// base's, then kPathSeparator and a name for each level); the edition's
// after_path. A wider number takes the columns it needs and moves the rest
// of the line to the right.
inline constexpr std::size_t kSizeWidth = 10;
inline constexpr std::size_t kShareWidth = 5;
inline constexpr std::string_view kShareEnd = "% ";
inline constexpr std::size_t kIndentPerLevel = 2;
inline constexpr char kPathSeparator = '\\';

// What differs between the two editions' reports.
struct EditionFormat {
  std::string_view name;        // the program that writes it
  std::string_view title;       // header line 1, as written
  std::string_view credits;     // header line 2
  std::string_view columns;     // header line 6
  std::string_view absolute;    // header line 7
  std::size_t rule_length;      // dashes of header line 8 and of the closing rule
  std::string_view after_base;  // what follows the base in header line 4
  std::string_view after_path;  // what follows the path of a directory line
};

inline constexpr std::string_view kDashes = "----------------------------------------------------------";

// Header line 8 and the closing rule.
constexpr std::string_view Rule(const EditionFormat& edition) { return kDashes.substr(0, edition.rule_length); }

// `text` without the blanks at its end: how a reader compares header lines,
// whose trailing blanks differ from one edition to the other.
constexpr std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

inline constexpr EditionFormat kDirgauge = {
    "dirgauge",
    "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power ",
    "-- rebuilt for today's hosts by the dirgauge team --------",
    "bytes       %rel   %abs   directory                        ",
    "absolute                                                  ",
    58,
    " ",
    " ",
};

inline constexpr EditionFormat kDirgauge16 = {
    "dirgauge16",
    "Dirgauge2 - Dirgauge for DOS ",
    "-- DOS edition, rebuilt by the dirgauge team ------------",
    "bytes       %rel   %abs    directory            ",
    "absolute",
    57,
    "",
    "",
};

inline constexpr EditionFormat kEditions[] = {kDirgauge, kDirgauge16};

static_assert(kDirgauge.rule_length <= kDashes.size() && kDirgauge16.rule_length <= kDashes.size());
static_assert(WithoutTrailingBlanks(kDirgauge.absolute) == WithoutTrailingBlanks(kDirgauge16.absolute));

// dirgauge's stops, each on standard error between two line ends (a saved
// report holds one where both outputs went to one file). kCannotWrite is
// followed by the host's reason.
inline constexpr std::string_view kOutOfMemory = "Out of memory!";
inline constexpr std::string_view kStackOverflow = "Stack Overflow!";
inline constexpr std::string_view kTooManyOpenFiles = "Too many open files!";
inline constexpr std::string_view kCurrentDirectoryUnknown = "Cannot determine the current directory";
inline constexpr std::string_view kCannotWrite = "Cannot write the report: ";
inline constexpr std::string_view kWholeStops[] = {kOutOfMemory, kStackOverflow, kTooManyOpenFiles,
                                                   kCurrentDirectoryUnknown};

// dirgauge16's run-time error, on standard output wherever the output
// stands, then a line end: each 'd' a decimal digit of the error's number,
// each 'h' an upper-case hexadecimal digit of the place (segment, then
// offset). No other character of it is a 'd' or an 'h'.
inline constexpr std::string_view kRuntimeErrorPattern = "Runtime error ddd at hhhh:hhhh.";

}  // namespace dirgauge::report_format
