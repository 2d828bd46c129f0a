// Finding directories by their paths, as the page's search does: `/` and
// `\` both separate names, and letters match in either case (as the
// locale has them: É finds é).
#pragma once

#include <functional>
#include <string_view>

#include "dirgauge-map/browse/model.h"

namespace dgmap::browse {

// The directories whose path holds `text` where the match ends in their
// own name (so the directories below such a one, whose paths hold the
// text too, are not hits of their own): those of the newer tree in report
// order, then those gone from it, each handed to `found` (none for an
// empty text).
void FindPaths(const Model& model, std::string_view text, const std::function<void(Place)>& found);

}  // namespace dgmap::browse
