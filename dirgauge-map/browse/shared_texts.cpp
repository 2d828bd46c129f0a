#include "dirgauge-map/browse/shared_texts.h"

namespace dgmap::browse {

// STAND-IN: the map's shared grouping of exact bytes, host paths and the
// not-counted line replace these four when they are there.
std::string ExactBytes(std::int64_t bytes) { return std::to_string(bytes); }

std::string HostPathOf(const DirTree& tree, std::size_t i) { return tree.path(i); }

char HostSeparator(const DirTree& tree) { return !tree.empty() && tree.name(0).starts_with('/') ? '/' : '\\'; }

std::string_view NotCountedText() { return {}; }

}  // namespace dgmap::browse
