// The texts by which the two editions' reports are told apart.
#pragma once

#include <string_view>

namespace dgmap {

enum class Edition { Unknown, Bits32, Dos };

struct EditionTexts {
  Edition edition;
  std::string_view name;     // as the page and the records show it
  std::string_view title;    // header line 1, without its trailing blank
  std::string_view columns;  // header line 6, without trailing blanks
  std::size_t rule_length;   // dashes of header line 8 and the closing rule
  bool blank_after_path;     // a report line's path is followed by one blank
  bool blank_after_base;     // so is the base of header line 4
};

inline constexpr EditionTexts kEditions[] = {
    {Edition::Bits32, "dirgauge", "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power",
     "bytes       %rel   %abs   directory", 58, true, true},
    {Edition::Dos, "dirgauge16", "Dirgauge2 - Dirgauge for DOS", "bytes       %rel   %abs    directory", 57, false,
     false},
};

}  // namespace dgmap
