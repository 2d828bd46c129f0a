// The DOS edition's driver, callable on any platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dirgauge {

// Runs one report as the DOS program does: base directory from the first
// argument of the command tail or the current directory, header, scan,
// report lines, closing rule. Returns the exit status of a complete run (0);
// every run-time error ends the process through `host.Exit`.
int RunDirgauge16(Platform& host, int argc, const char* const* argv);

// The first argument of the DOS edition's command tail, which it makes from
// the host's arguments: joined by single blanks and cut to 127 characters,
// split at runs of characters whose codes are 32 or below, with no quoting.
// Empty when the tail holds no argument.
std::string FirstArgumentOfCommandTail(int argc, const char* const* argv);

}  // namespace dirgauge
