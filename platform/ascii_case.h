// Names compared as the hosts' typed paths and 8.3 names compare them: only
// ASCII letters fold, so no locale and no UTF-8 decoding is involved.
#pragma once

#include <algorithm>
#include <string_view>

namespace dirgauge {

// Not std::toupper: the C locale is not ours to rely on, and only ASCII
// letters change case in an 8.3 name.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `a` and `b` are equal once their ASCII letters are upper-cased.
// Other bytes, UTF-8 included, must be equal as they are.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace dirgauge
