// Names are bytes; pages and JSON need UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dgmap {

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4),
// or 0 when its first byte does not start one.
std::size_t ValidSequenceLength(std::string_view text);

// Moves the character at the start of `text` (not empty) to `out`: its
// valid UTF-8 sequence, or U+FFFD for a byte that starts none.
void MoveCharacter(std::string_view& text, std::string& out);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace dgmap
