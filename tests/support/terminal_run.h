// A program run with its standard output on a pseudo-terminal in raw mode
// (so that the line discipline leaves CR LF alone), as on a console.
#pragma once

#include <string>
#include <vector>

namespace dirgauge::testing {

struct TerminalRun {
  int status = -1;  // exit status, or -1 when a signal ended it
  std::string out;  // all the terminal was sent
};

// Runs `program` with `args` in `cwd` and reads all it shows, until it
// closes the terminal or 30 seconds pass without output.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace dirgauge::testing
