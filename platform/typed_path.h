// How a path the user types is read, on every host: both separators, and a
// drive letter that only an ASCII letter can be.
#pragma once

#include <string_view>

namespace dirgauge {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "1:" or "::" is a name like any other, not a drive.
inline bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `typed` names the working directory as CurrentDirectory showed it
// (`shown`, never empty), or something below it: then `rest` is what follows.
// The shown text is the host's to read back, whatever its names look like.
inline bool WithinShownDirectory(std::string_view typed, std::string_view shown, std::string_view* rest) {
  if (shown.empty() || typed.substr(0, shown.size()) != shown) return false;
  if (typed.size() != shown.size() && !IsSeparator(typed[shown.size()]) && !IsSeparator(shown.back())) return false;
  *rest = typed.substr(shown.size());
  return true;
}

}  // namespace dirgauge
