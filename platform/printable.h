// A byte below 32 or 127 in a name is shown as '?': raw control bytes in a
// report could drive the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace dirgauge {

inline bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// Shows every control byte of `text` from `from` on as '?'.
inline void ShowControlBytesFrom(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (IsControlByte(text[i])) text[i] = '?';
  }
}

// Appends `text` to `out` with every control byte shown as '?'.
inline void AppendPrintable(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.append(text);
  ShowControlBytesFrom(out, start);
}

}  // namespace dirgauge
