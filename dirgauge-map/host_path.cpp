#include "dirgauge-map/host_path.h"

namespace dgmap {

char HostSeparator(const DirTree& tree) { return !tree.empty() && tree.name(0).starts_with('/') ? '/' : '\\'; }

std::string_view HostStem(const DirTree& tree, char separator) {
  std::string_view base = tree.name(0);
  if (base.ends_with(separator)) base.remove_suffix(1);
  return base;
}

std::string HostPath(const DirTree& tree, std::size_t i) {
  if (i == 0) return std::string(tree.name(0));
  std::vector<std::size_t> chain;
  for (auto at = static_cast<std::int32_t>(i); at > 0; at = tree.parent(static_cast<std::size_t>(at)))
    chain.push_back(static_cast<std::size_t>(at));
  const char separator = HostSeparator(tree);
  std::string path(HostStem(tree, separator));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path.push_back(separator);
    path.append(tree.name(*it));
  }
  return path;
}

}  // namespace dgmap
