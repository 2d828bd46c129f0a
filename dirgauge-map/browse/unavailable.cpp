// --browse where this build has no terminal browser: it says so, and why.
#include "dirgauge-map/browse/browse.h"

namespace dgmap {

std::string BrowseRefusal() { return DGMAP_NO_BROWSE_REASON; }

bool Browse(const std::vector<std::unique_ptr<LoadedReport>>&, std::string& error) {
  error = BrowseRefusal();
  return false;
}

}  // namespace dgmap
