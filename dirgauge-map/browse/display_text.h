// Text from a report on its way to a terminal: names are data, so nothing
// in them may reach the terminal as a command, and every character must
// take the columns it really takes, or the rows would slide apart.
#pragma once

#include <string>
#include <string_view>

namespace dgmap::browse {

// What the terminal's character set can show: UTF-8, or ASCII alone (any
// other set: everything beyond ASCII then shows as `?`).
enum class Charset { Utf8, Ascii };

// The character set of the current LC_CTYPE locale.
Charset LocaleCharset();

// `bytes` as text safe to show: control characters (C0, DEL, C1), the
// characters that turn the direction of text or break lines, and those of
// no known width become `?`; a byte that is not part of valid UTF-8 becomes
// U+FFFD (with Ascii: `?`, as does every character beyond ASCII).
std::string SafeText(std::string_view bytes, Charset charset);

// The columns that `safe`, a result of SafeText, takes.
int TextWidth(std::string_view safe);

// `safe` in at most `columns` columns: whole when it fits, else its start
// and a mark that it goes on (`…`, or `~` with Ascii).
std::string CutEnd(std::string_view safe, int columns, Charset charset);

// The same, keeping its end (for paths, whose last names matter most).
std::string CutStart(std::string_view safe, int columns, Charset charset);

}  // namespace dgmap::browse
