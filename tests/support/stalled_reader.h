// A program's standard output on a pipe whose reader takes nothing until
// the program waits for the full pipe, as a busy consumer does, and then
// reads it all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

struct StalledReaderRun {
  ProgramRun run;             // status, signal, standard output and error
  bool filled = false;        // the program waited for the full pipe before it was read
  long write_calls = -1;      // write calls the program made; -1 where the host does not say
};

// Runs `program` with `args` in `cwd` with standard output on a pipe of one
// page, in O_NONBLOCK mode when `non_blocking`. Nothing is read until the
// program waits for the pipe (in a write, or polling for it) or has ended.
// Needs a host that shows what a process waits in (CanSeeWaitingCalls).
StalledReaderRun RunIntoStalledReader(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, bool non_blocking);

// Write calls of the program that ran with `args` and `options` (standard
// output on a file or a pipe as RunProgram has it); -1 where the host does
// not say.
long WriteCallsOf(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& stdout_path);

}  // namespace dirgauge::testing
