// A reader that leaves early, as `prog | head -c N` has it: the program's
// standard output is a pipe whose reader takes the first bytes and then
// closes its end while the program still has more to write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

struct LeavingReaderRun {
  ProgramRun run;                 // `out` stays empty: the reader's bytes are in `taken`
  std::string taken;              // what the reader took before it left
  std::size_t pipe_capacity = 0;  // bytes the pipe holds unread
};

// Runs `program` with `args` in `cwd`, standard output into a pipe shrunk to
// one page, SIGPIPE at its default as a shell leaves it. The reader takes
// `take` bytes (fewer if the program ends first), closes its end and waits.
// A program whose report is longer than `take` plus the pipe's capacity is
// sure to write into the closed pipe.
LeavingReaderRun RunIntoLeavingReader(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, std::size_t take);

}  // namespace dirgauge::testing
