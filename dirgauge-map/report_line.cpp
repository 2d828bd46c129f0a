/*
 * A directory line is taken apart from left to right: each Take function skips blanks, checks one
 * field and cuts it off the front of `rest`. The first field that does not fit makes the whole
 * line no directory line. The results are views into the caller's line, so they last only as long
 * as its buffer.
 */
#include "dirgauge-map/report_line.h"

#include <charconv>

namespace dgmap {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the blanks that right-align a field.
void SkipBlanks(std::string_view& rest) { rest.remove_prefix(LeadingBlanks(rest)); }

// A signed decimal integer of any width, without leading zeros beyond one.
std::optional<std::int64_t> TakeSize(std::string_view& rest) {
  SkipBlanks(rest);
  std::int64_t value = 0;
  const char* first = rest.data();
  const char* last = rest.data() + rest.size();
  auto [end, error] = std::from_chars(first, last, value);
  // A size beyond 64 bits is an error too, so it rejects the line rather than being clipped.
  if (error != std::errc{} || end == first) return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - first));
  return value;
}

// A share: optional minus, digits, a point, exactly two decimals, then "% ".
std::optional<PrintedShare> TakeShare(std::string_view& rest) {
  SkipBlanks(rest);
  std::size_t at = 0;
  if (at < rest.size() && rest[at] == '-') ++at;
  const std::size_t digits_from = at;
  while (at < rest.size() && IsDigit(rest[at])) ++at;
  // "0.50" passes and "07.50" does not. The length test comes before the reads at `at` to `at +
  // 2`.
  if (at == digits_from || (at - digits_from > 1 && rest[digits_from] == '0') || at + 3 > rest.size() ||
      rest[at] != '.' || !IsDigit(rest[at + 1]) || !IsDigit(rest[at + 2]))
    return std::nullopt;
  at += 3;
  if (rest.substr(at, 2) != "% ") return std::nullopt;
  PrintedShare share;
  share.text = rest.substr(0, at);
  rest.remove_prefix(at + 2);
  return share;
}

}  // namespace

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] == ' ') ++count;
  return count;
}

std::optional<DirectoryLine> ParseDirectoryLine(std::string_view line) {
  DirectoryLine fields;
  std::string_view rest = line;
  auto bytes = TakeSize(rest);
  // Requiring a blank here stops "12.34%" from being read as a size of 12.
  if (!bytes || rest.empty() || rest.front() != ' ') return std::nullopt;
  fields.bytes = *bytes;
  auto rel = TakeShare(rest);
  if (!rel) return std::nullopt;
  auto abs = TakeShare(rest);
  if (!abs) return std::nullopt;
  fields.rel = *rel;
  fields.abs = *abs;
  // Just one blank after the second percent sign is gone, so the indentation that gives the depth
  // is intact.
  fields.after_shares = rest;
  return fields;
}

}  // namespace dgmap
