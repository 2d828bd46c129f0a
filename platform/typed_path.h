// How a path the user types is read, on every host: both separators, and a
// drive letter that only an ASCII letter can be.
#pragma once

namespace dirgauge {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "1:" or "::" is a name like any other, not a drive.
inline bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace dirgauge
