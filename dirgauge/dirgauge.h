// The 32-bit edition's driver, callable on any platform.
#pragma once

#include "platform/platform.h"

namespace dirgauge {

// Runs one report as the program does: base directory from argv[1] or the
// current directory, header, scan, report lines, closing rule. Returns the
// exit status of a complete run; every stop ends the process through
// `host.Exit`.
int RunDirgauge(Platform& host, int argc, const char* const* argv);

}  // namespace dirgauge
