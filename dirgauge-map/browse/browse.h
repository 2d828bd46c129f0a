// dirgauge-map --browse: a report, or what grew between two, full screen
// in the terminal, for servers reached over SSH where no browser is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dirgauge-map/page.h"

namespace dgmap {

// Why --browse cannot run in this process (this build has no terminal
// browser, or standard output is not a terminal); empty when it can.
// Asked before any report is read.
std::string BrowseRefusal();

// Shows `reports` (one, or the older and the newer) until the user quits.
// False, with the reason in `error`, when it cannot show them. A signal
// that stops it ends the process by that signal, the terminal restored.
bool Browse(const std::vector<std::unique_ptr<LoadedReport>>& reports, std::string& error);

}  // namespace dgmap
