// One line of a report, taken apart into its fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dgmap {

// A share as the report prints it: sign, digits, point, two decimals.
struct PrintedShare {
  std::string_view text;
};

// The fields of a directory line. `after_shares` is everything after the
// second share's "% ": the indentation blanks, the path and, for the 32-bit
// edition, the blank that follows the path.
struct DirectoryLine {
  std::int64_t bytes = 0;
  PrintedShare rel;
  PrintedShare abs;
  std::string_view after_shares;
};

// Splits `line` (without its line end) into its fields. A size or a share
// wider than its column shifts the rest of the line, so fields are found by
// their form, not by column. Empty when the line is not a directory line.
std::optional<DirectoryLine> ParseDirectoryLine(std::string_view line);

// The number of blanks `text` begins with.
std::size_t LeadingBlanks(std::string_view text);

}  // namespace dgmap
