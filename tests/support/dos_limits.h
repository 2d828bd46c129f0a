// The DOS edition at its limits, on whichever host runs it: 25 levels and
// 2,214 directories are reported, one more stops the run with its run-time
// error, and so does a current drive of 0 bytes. Into a file only the full
// 128-byte blocks the header filled are written before the message; the
// rest of the header is lost with the buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

// The whole of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

std::size_t CountLines(const std::string& text);

// Checks every limit case. `typed_base` gives the base as the edition is to
// be given the host directory; `run` runs the DOS edition with that base and
// the options (working directory, report file). The case of a drive of 0
// bytes starts in /proc, which the host must show as a drive of its own.
void ExpectTheDosLimits(const std::function<std::string(const std::string& host_dir)>& typed_base,
                        const std::function<ProgramRun(const std::string& base, const RunOptions& options)>& run);

}  // namespace dirgauge::testing
