/*
 * Builds a directory tree from entries that come parent first, each with its depth, and answers
 * questions about it by index. The tree lies in parallel arrays with one slot for each directory,
 * and names and shares are packed into two long strings cut by offsets.
 */
#include "dirgauge-map/dir_tree.h"

#include <limits>
#include <stdexcept>

namespace dgmap {

void DirTree::Directory(const DirectoryEntry& entry) {
  // Checked before anything is stored, so a refused entry leaves the tree as it was.
  if (bytes_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      names_.size() + entry.name.size() >= std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("too many directories");
  const auto index = static_cast<std::int32_t>(bytes_.size());
  // Cuts the chain back to the new entry's ancestors: after depths 0, 1, 2, an entry of depth 1
  // keeps only the base, which becomes its parent.
  ancestors_.resize(entry.depth);
  const std::int32_t up = entry.depth == 0 ? kNone : ancestors_.back();
  ancestors_.push_back(index);

  // The leading 0 lets entry i run from offset i to offset i + 1, the first one included.
  if (name_at_.empty()) name_at_.push_back(0);
  if (share_at_.empty()) share_at_.push_back(0);
  parent_.push_back(up);
  depth_.push_back(entry.depth);
  bytes_.push_back(entry.bytes);
  own_.push_back(entry.bytes);
  names_.append(entry.name);
  name_at_.push_back(static_cast<std::uint32_t>(names_.size()));
  shares_.append(entry.rel.text);
  shares_.push_back(' ');
  shares_.append(entry.abs.text);
  share_at_.push_back(static_cast<std::uint32_t>(shares_.size()));
  first_child_.push_back(kNone);
  next_sibling_.push_back(kNone);
  last_child_.push_back(kNone);
  if (up != kNone) {
    const auto p = static_cast<std::size_t>(up);
    if (last_child_[p] == kNone)
      first_child_[p] = index;
    else
      next_sibling_[static_cast<std::size_t>(last_child_[p])] = index;
    last_child_[p] = index;
    // Own bytes start as the total and shrink with each direct child: 100 with children of 60 and
    // 30 leaves 10. They are final only once the last child is in, and never fall below 0.
    own_[p] = own_[p] > entry.bytes ? own_[p] - entry.bytes : 0;
  }
}

std::string_view DirTree::name(std::size_t i) const {
  return std::string_view(names_).substr(name_at_[i], name_at_[i + 1] - name_at_[i]);
}

std::string_view DirTree::rel(std::size_t i) const {
  const std::string_view both = std::string_view(shares_).substr(share_at_[i], share_at_[i + 1] - share_at_[i]);
  // The first space divides the two shares, so the first must hold none itself.
  return both.substr(0, both.find(' '));
}

std::string_view DirTree::abs(std::size_t i) const {
  const std::string_view both = std::string_view(shares_).substr(share_at_[i], share_at_[i + 1] - share_at_[i]);
  return both.substr(both.find(' ') + 1);
}

// Climbs from the directory to the base, then joins the names in reverse, with `\` between them
// whatever the host.
std::string DirTree::path(std::size_t i) const {
  std::vector<std::size_t> chain;
  for (std::int32_t at = static_cast<std::int32_t>(i); at != kNone; at = parent_[static_cast<std::size_t>(at)])
    chain.push_back(static_cast<std::size_t>(at));
  std::string result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) result.push_back('\\');
    result.append(name(*it));
  }
  return result;
}

// Goes through the children one by one and compares exact bytes, so case matters here.
std::int32_t DirTree::child(std::size_t i, std::string_view wanted) const {
  for (std::int32_t c = first_child_[i]; c != kNone; c = next_sibling_[static_cast<std::size_t>(c)])
    if (name(static_cast<std::size_t>(c)) == wanted) return c;
  return kNone;
}

}  // namespace dgmap
