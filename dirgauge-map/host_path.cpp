/*
 * Builds directory paths in printed and host form, reusing the part shared with the previous
 * directory. The chain and both lists of end offsets grow and shrink together, one entry per
 * level, so cutting a path back is a resize.
 */
#include "dirgauge-map/host_path.h"

namespace dgmap {

char HostSeparator(const DirTree& tree) { return !tree.empty() && tree.name(0).starts_with('/') ? '/' : '\\'; }

void PathWalk::MoveTo(std::size_t i) {
  missing_.clear();
  std::int32_t at = static_cast<std::int32_t>(i);
  for (; at != DirTree::kNone; at = tree_.parent(static_cast<std::size_t>(at))) {
    const auto index = static_cast<std::size_t>(at);
    const std::size_t depth = tree_.depth(index);
    // Going from a\b\c to a\d, d is missing but a is already at its depth, so one level stays and
    // only d is entered.
    if (depth < chain_.size() && chain_[depth] == index) break;
    missing_.push_back(index);
  }
  KeepLevels(at == DirTree::kNone ? 0 : tree_.depth(static_cast<std::size_t>(at)) + 1);
  for (auto it = missing_.rbegin(); it != missing_.rend(); ++it) Enter(*it);
}

void PathWalk::KeepLevels(std::size_t levels) {
  chain_.resize(levels);
  printed_ends_.resize(levels);
  host_ends_.resize(levels);
  printed_.resize(levels == 0 ? 0 : printed_ends_.back());
  host_.resize(levels == 0 ? 0 : host_ends_.back());
}

void PathWalk::Enter(std::size_t i) {
  const std::string_view name = tree_.name(i);
  if (chain_.empty()) {
    printed_.assign(name);
    host_.assign(name);
  } else {
    printed_.push_back('\\');
    printed_.append(name);
    // Base "/" gives "/usr", not "//usr"; the separator pushed next restores the base's recorded
    // length, so later cuts stay right.
    if (chain_.size() == 1 && host_.ends_with(separator_)) host_.pop_back();
    host_.push_back(separator_);
    host_.append(name);
  }
  chain_.push_back(i);
  printed_ends_.push_back(printed_.size());
  host_ends_.push_back(host_.size());
}

std::string HostPath(const DirTree& tree, std::size_t i) {
  PathWalk walk(tree);
  walk.MoveTo(i);
  return std::string(walk.host());
}

}  // namespace dgmap
