// --browse where this build has no terminal browser (Windows, or a host
// without ncurses): it says so, and why.
#include "dirgauge-map/browse/browse.h"

namespace dgmap {

std::string BrowseRefusal() {
#if defined(_WIN32)
  return "--browse is not in the Windows build: dirgauge-map REPORT -o map.html makes the page, which shows the same";
#else
  return "--browse is not in this build (it was built without ncurses): dirgauge-map REPORT -o map.html makes the "
         "page, which shows the same";
#endif
}

bool Browse(const std::vector<std::unique_ptr<LoadedReport>>&, std::string& error) {
  error = BrowseRefusal();
  return false;
}

}  // namespace dgmap
