// A program's standard output on a pipe or a socket whose reader takes
// nothing until the program waits for the full stream, as a busy consumer
// does, and then reads it all. While the program waits there the test may
// stop and continue it (Ctrl-Z and fg) or send it a signal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

enum class StreamKind {
  kPipe,    // a pipe of one page
  kSocket,  // a Unix stream socket with a send buffer of a few KiB
};

// What the test does once the program waits for the full stream, before it
// reads: nothing, a stop and a continue, or a signal.
inline constexpr int kStopAndContinue = -1;

struct StalledReaderOptions {
  StreamKind stream = StreamKind::kPipe;
  bool non_blocking = false;             // the program's handle in O_NONBLOCK mode
  int interruption = 0;                  // 0, kStopAndContinue or a signal number
  std::vector<std::string> environment;  // NAME=value entries added to the program's environment
};

struct StalledReaderRun {
  ProgramRun run;         // status, signal, standard output and error
  bool filled = false;    // the program waited for the full stream before it was read
  long write_calls = -1;  // write calls the program made; -1 where the host does not say
};

// Runs `program` with `args` in `cwd` with standard output as `options`
// says. Nothing is read until the program waits for the stream (in a write,
// or polling for it) or has ended. Needs a host that shows what a process
// waits in (CanSeeWaitingCalls).
StalledReaderRun RunIntoStalledReader(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, const StalledReaderOptions& options = {});

// Write calls of the program that ran with `args` and `options` (standard
// output on a file or a pipe as RunProgram has it); -1 where the host does
// not say.
long WriteCallsOf(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& stdout_path);

}  // namespace dirgauge::testing
