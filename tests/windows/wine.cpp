#include "tests/windows/wine.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace dirgauge::testing {

std::string DirgaugeExe() { return DIRGAUGE_EXE; }
std::string Dirgauge16Exe() { return DIRGAUGE16_EXE; }
std::string ListerExe() { return LISTER_EXE; }

// The environment goes to every program the test starts from now on.
WineCommand UnderWine(const std::string& exe, const std::vector<std::string>& args) {
  setenv("WINEPREFIX", WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  WineCommand command{WINE_PATH, {exe}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  return command;
}

ProgramRun RunUnderWine(const std::string& exe, const std::vector<std::string>& args, const RunOptions& options) {
  const WineCommand command = UnderWine(exe, args);
  return RunProgram(command.program, command.args, options);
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
