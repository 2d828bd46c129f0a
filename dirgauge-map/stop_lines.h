// The lines with which a run of either program stops before its report is
// complete.
#pragma once

#include <string_view>

namespace dgmap {

// Where `text` holds dirgauge16's "Runtime error NNN at SSSS:OOOO." at its
// end (the message starts wherever the output stood), or npos.
size_t RuntimeErrorAt(std::string_view text);

// One of dirgauge's stop messages, which it writes to standard error and a
// saved report holds when both outputs went to one file.
bool IsHostStopMessage(std::string_view text);

}  // namespace dgmap
