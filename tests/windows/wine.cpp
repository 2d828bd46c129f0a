#include "tests/windows/wine.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace dirgauge::testing {

std::string DirgaugeExe() { return DIRGAUGE_EXE; }
std::string Dirgauge16Exe() { return DIRGAUGE16_EXE; }
std::string ListerExe() { return LISTER_EXE; }

// The environment goes to every program the test starts from now on; only
// Wine takes the prefix's own TMPDIR (see wine_prefix.sh), and the test's
// fixtures stay where they are.
WineCommand UnderWine(const std::string& exe, const std::vector<std::string>& args) {
  setenv("WINEPREFIX", WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  WineCommand command{"/usr/bin/env", {"TMPDIR=" WINE_PREFIX ".tmp", WINE_PATH, exe}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  return command;
}

// Wine's loader and server say so on standard error when they cannot bring
// a program up; the programs' own messages never start that way.
bool WineCouldNotStart(const ProgramRun& run) {
  if (run.out_bytes != 0) return false;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("wine: ") || line.starts_with("wine client error") || line.starts_with("wineserver: ")) {
      return true;
    }
  }
  return false;
}

// Only a start that Wine itself gave up on is tried again: whatever the
// program did, once it ran, is the test's to judge.
ProgramRun RunUnderWine(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options) {
  const WineCommand command = UnderWine(exe, args);
  constexpr int kStarts = 3;
  for (int start = 1;; ++start) {
    ProgramRun run = RunProgram(command.program, command.args, options);
    if (start == kStarts || !WineCouldNotStart(run)) return run;
  }
}

std::string OnDriveZ(const std::string& host) {
  std::string path = "Z:";
  for (char c : host) path += c == '/' ? '\\' : c;
  return path;
}

// Wine's drives are the links in the prefix's dosdevices folder; a new one
// is seen by every program started after it.
WineDrive::WineDrive(char letter, const std::string& host_dir)
    : link_(std::string(WINE_PREFIX) + "/dosdevices/" + static_cast<char>(std::tolower(letter)) + ":") {
  unlink(link_.c_str());
  if (symlink(host_dir.c_str(), link_.c_str()) != 0) throw std::runtime_error("cannot make drive " + link_);
}

WineDrive::~WineDrive() { unlink(link_.c_str()); }

}  // namespace dirgauge::testing
