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

// Appends `text` to `out` with every control byte shown as '?'.
inline void AppendPrintable(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t i = start; i < out.size(); ++i) {
    if (IsControlByte(out[i])) out[i] = '?';
  }
}

}  // namespace dirgauge
