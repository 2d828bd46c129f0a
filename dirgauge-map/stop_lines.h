// The lines with which a run of either program stops before its report is
// complete.
#pragma once

#include <string_view>

namespace dgmap {

// Where `text` holds dirgauge16's "Runtime error NNN at SSSS:OOOO." at its
// end (the message starts wherever the output stood), or npos.
std::size_t RuntimeErrorAt(std::string_view text);

// Where a start of that message, cut short by a full disk, ends `text`
// ("...Runtime error 202 at 0"), or npos.
std::size_t CutRuntimeErrorAt(std::string_view text);

// One of dirgauge's stop messages, which it writes to standard error and a
// saved report holds when both outputs went to one file.
bool IsHostStopMessage(std::string_view text);

// Whether `text` is a start of one of those messages, not empty, where a
// full disk cut it short.
bool IsCutHostStopMessage(std::string_view text);

}  // namespace dgmap
