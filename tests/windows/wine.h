// The Windows programs as the tests run them: under Wine, in the prefix the
// test set keeps in its build tree, with Wine's own chatter silenced. Wine
// shows the host root as drive Z:; a test can give a host directory a drive
// letter of its own for as long as it needs it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

// The .exe files, and the lister that the references read the host from.
std::string DirgaugeExe();
std::string Dirgauge16Exe();
std::string ListerExe();

// What runs `exe` with `args` under Wine: the program to start and its
// arguments, for any of the test support's ways of starting one.
struct WineCommand {
  std::string program;
  std::vector<std::string> args;
};
WineCommand UnderWine(const std::string& exe, const std::vector<std::string>& args);

// Whether `run` ended because Wine could not start the program: its own
// start-up message on standard error, and nothing on standard output.
bool WineCouldNotStart(const ProgramRun& run);

// Runs `exe` under Wine with `args`, as RunProgram runs a program. A start
// that Wine gives up on (a busy host can make it) is made again, up to
// three times in all.
ProgramRun RunUnderWine(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options = {});

// The absolute host path "/a/b" as Wine names it: "Z:\a\b".
std::string OnDriveZ(const std::string& host);

// A drive letter standing for a host directory while the object lives.
class WineDrive {
 public:
  WineDrive(char letter, const std::string& host_dir);
  ~WineDrive();
  WineDrive(const WineDrive&) = delete;
  WineDrive& operator=(const WineDrive&) = delete;

 private:
  std::string link_;
};

}  // namespace dirgauge::testing
