/*
 * Parses a report strictly from front to back, stopping at the first fault, and finds where two
 * texts part. ReadReportLines cuts the text at CR LF, checks its bytes and frame, then gives each
 * line between header and closing rule to ReadLine, which moves one offset through size, shares,
 * indentation and path. The depth and path so read are checked against the chain of paths above
 * them.
 */
#include "tests/support/report_lines.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace dirgauge::testing {

namespace {

using report_format::kHeaderLines;
using report_format::kIndentPerLevel;
using report_format::kLineEnd;
using report_format::kPathSeparator;
using report_format::kShareEnd;
using report_format::kShareWidth;
using report_format::kSizeWidth;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Without the cast, bytes from 128 up would be negative where char is signed and count as control
// bytes; with it, UTF-8 paths pass.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

// A line as a failure message can show it: control bytes and bytes above
// 127 as \xNN, so that the message itself cannot drive the terminal.
std::string Escaped(const std::string& line) {
  std::string text;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      text += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(byte));
      text += code;
    }
  }
  return text;
}

void SkipBlanks(const std::string& line, std::size_t& at) {
  while (at < line.size() && line[at] == ' ') ++at;
}

// An optional minus and at least one digit.
bool ReadNumber(const std::string& line, std::size_t& at) {
  if (at < line.size() && line[at] == '-') ++at;
  const std::size_t digits = at;
  while (at < line.size() && IsDigit(line[at])) ++at;
  return at > digits;
}

// A share: a number with two decimals right-aligned in its columns, then
// "% ".
bool ReadShare(const std::string& line, std::size_t& at, std::string& share) {
  const std::size_t field = at;
  SkipBlanks(line, at);
  const std::size_t start = at;
  if (!ReadNumber(line, at) || at + 3 > line.size() || line[at] != '.' || !IsDigit(line[at + 1]) ||
      !IsDigit(line[at + 2])) {
    return false;
  }
  at += 3;
  // The width counts the blanks skipped before the number: one that ends short of its columns
  // fails, a longer one may run over.
  if (at - field < kShareWidth || line.compare(at, kShareEnd.size(), kShareEnd) != 0) return false;
  share = line.substr(start, at - start);
  at += kShareEnd.size();
  return true;
}

// Empty when `line` is a well-formed report line; else what is wrong.
std::string ReadLine(const std::string& line, std::string_view after_path, ReportLine& out) {
  std::size_t at = 0;
  SkipBlanks(line, at);
  const std::size_t size_start = at;
  if (!ReadNumber(line, at) || at < kSizeWidth || at >= line.size() || line[at] != ' ') return "no size field";
  out.size = std::stoll(line.substr(size_start, at - size_start));
  ++at;
  if (!ReadShare(line, at, out.rel) || !ReadShare(line, at, out.abs)) return "no share fields";
  const std::size_t indent_start = at;
  SkipBlanks(line, at);
  const std::size_t indent = at - indent_start;
  if (indent < kIndentPerLevel || indent % kIndentPerLevel != 0)
    return "indentation of " + std::to_string(indent) + " blanks";
  // With two blanks per level, 6 blanks give 6 / 2 - 1 = depth 2; the test above keeps this from
  // falling below 0.
  out.depth = indent / kIndentPerLevel - 1;
  std::size_t end = line.size();
  // Looks only behind the indentation, whose blanks thus cannot pass for the ending, and `end`
  // cannot fall before `at`.
  if (!std::string_view(line).substr(at).ends_with(after_path)) return "no blank after the path";
  end -= after_path.size();
  if (end == at) return "no path";
  out.path = line.substr(at, end - at);
  return "";
}

}  // namespace

ReadReport ReadReportLines(const std::string& text, const report_format::EditionFormat& edition) {
  const std::string_view rule = report_format::Rule(edition);
  ReadReport report;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A lone CR or LF ends no line; it stays inside one and is caught as a control byte below.
    const std::size_t end = text.find(kLineEnd, start);
    if (end == std::string::npos) {
      report.fault = "the text does not end in CR LF";
      return report;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (char c : lines[i]) {
      if (IsControl(c)) {
        report.fault = "line " + std::to_string(i + 1) + " holds a control byte: " + Escaped(lines[i]);
        return report;
      }
    }
  }
  // The count is tested first because it makes both indexings valid; with 8 header lines it asks
  // for at least 10.
  if (lines.size() < kHeaderLines + 2 || lines[kHeaderLines - 1] != rule || lines.back() != rule) {
    report.fault = "no header, report line and closing rule in " + std::to_string(lines.size()) + " lines";
    return report;
  }
  std::vector<std::string> ancestors;  // the path at each depth above the current line
  for (std::size_t i = kHeaderLines; i + 1 < lines.size(); ++i) {
    ReportLine line;
    std::string fault = ReadLine(lines[i], edition.after_path, line);
    // After a line of depth d the list holds d + 1 paths, so the next may be at most d + 1 deep;
    // while it is empty only depth 0 passes. The parent lookup below relies on this.
    if (fault.empty() && line.depth > ancestors.size()) fault = "more than one level below the line before";
    if (fault.empty() && i > kHeaderLines && line.depth == 0) fault = "a second base line";
    if (fault.empty() && line.depth > 0) {
      const std::string& parent = ancestors[line.depth - 1];
      if (line.path.size() <= parent.size() + 1 || line.path.compare(0, parent.size(), parent) != 0 ||
          line.path[parent.size()] != kPathSeparator) {
        fault = "the path does not continue its parent's";
      }
    }
    if (!fault.empty()) {
      report.fault = "line " + std::to_string(i + 1) + ": " + fault + ": " + Escaped(lines[i]);
      return report;
    }
    // Drops finished siblings and their subtrees: after depth 3, a line of depth 1 keeps one path
    // and adds its own.
    ancestors.resize(line.depth);
    ancestors.push_back(line.path);
    report.lines.push_back(std::move(line));
  }
  return report;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  const std::size_t length = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < length && expected[at] == actual[at]) ++at;
  // Both texts agree up to `at`, so this start holds for both. Searching from one byte earlier
  // leaves a difference at a line feed on the line it ends; with no line feed before, npos + 1
  // wraps to 0.
  const std::size_t line_start = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
  const auto line_number =
      1 + std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  // Lines of deep trees are kilobytes long: show the stretch where they part.
  const std::size_t column = at - line_start;
  // A difference in column 250 shows bytes 150 to 449 of the line, 100 of them before it.
  const std::size_t from = column > 100 ? column - 100 : 0;
  const auto line_at = [line_start, from](const std::string& text) {
    if (line_start >= text.size()) return std::string("<end of text>");
    const std::size_t end = std::min(text.find('\n', line_start), text.size());
    const std::string line = text.substr(line_start, end - line_start);
    constexpr std::size_t kShown = 300;
    if (from >= line.size()) return Escaped(line.substr(line.size() > kShown ? line.size() - kShown : 0));
    return (from > 0 ? "..." : "") + Escaped(line.substr(from, kShown)) + (line.size() > from + kShown ? "..." : "");
  };
  return "line " + std::to_string(line_number) + " differs (" + std::to_string(expected.size()) + " bytes expected, " +
         std::to_string(actual.size()) + " written)\n  expected: " + line_at(expected) +
         "\n  actual:   " + line_at(actual);
}

}  // namespace dirgauge::testing
