// A break that reaches a program at a known moment: its standard output is
// a pipe the test has filled to the brim, so that the program's first write
// of a block blocks, and SIGINT comes while it waits there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dirgauge::testing {

struct BreakInWrite {
  bool caught = false;     // the program was seen waiting in a block's write
  bool exited = false;     // it ended with a status, not by a signal
  int status = -1;         // that status
  int signal = 0;          // else the signal that ended it
  std::size_t filled = 0;  // bytes ('x') the test put into the pipe first
  std::string in_pipe;     // everything the pipe held at the end
};

// True where the kernel shows what system call a process waits in.
bool CanSeeWaitingCalls();

// Runs `program` with `args`, waits up to `patience_seconds` for one of its
// threads to wait in a write of a 128-byte block, sends SIGINT and collects
// how it ended.
BreakInWrite BreakWhileWritingABlock(const std::string& program, const std::vector<std::string>& args,
                                     int patience_seconds);

}  // namespace dirgauge::testing
