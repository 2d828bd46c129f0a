#include "dirgauge-map/dir_tree.h"

#include <limits>
#include <stdexcept>

namespace dgmap {

void DirTree::Directory(const DirectoryEntry& entry) {
  if (bytes_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      names_.size() + entry.name.size() >= std::numeric_limits<uint32_t>::max())
    throw std::length_error("too many directories");
  const auto index = static_cast<int32_t>(bytes_.size());
  ancestors_.resize(entry.depth);
  const int32_t up = entry.depth == 0 ? kNone : ancestors_.back();
  ancestors_.push_back(index);

  if (nameAt_.empty()) nameAt_.push_back(0);
  if (shareAt_.empty()) shareAt_.push_back(0);
  parent_.push_back(up);
  depth_.push_back(entry.depth);
  bytes_.push_back(entry.bytes);
  own_.push_back(entry.bytes);
  relValue_.push_back(entry.rel.value);
  absValue_.push_back(entry.abs.value);
  names_.append(entry.name);
  nameAt_.push_back(static_cast<uint32_t>(names_.size()));
  shares_.append(entry.rel.text);
  shares_.push_back(' ');
  shares_.append(entry.abs.text);
  shareAt_.push_back(static_cast<uint32_t>(shares_.size()));
  firstChild_.push_back(kNone);
  nextSibling_.push_back(kNone);
  lastChild_.push_back(kNone);
  if (up != kNone) {
    const auto p = static_cast<size_t>(up);
    if (lastChild_[p] == kNone)
      firstChild_[p] = index;
    else
      nextSibling_[static_cast<size_t>(lastChild_[p])] = index;
    lastChild_[p] = index;
    own_[p] = own_[p] > entry.bytes ? own_[p] - entry.bytes : 0;
  }
}

std::string_view DirTree::name(size_t i) const {
  return std::string_view(names_).substr(nameAt_[i], nameAt_[i + 1] - nameAt_[i]);
}

std::string_view DirTree::rel(size_t i) const {
  const std::string_view both = std::string_view(shares_).substr(shareAt_[i], shareAt_[i + 1] - shareAt_[i]);
  return both.substr(0, both.find(' '));
}

std::string_view DirTree::abs(size_t i) const {
  const std::string_view both = std::string_view(shares_).substr(shareAt_[i], shareAt_[i + 1] - shareAt_[i]);
  return both.substr(both.find(' ') + 1);
}

std::string DirTree::path(size_t i) const {
  std::vector<size_t> chain;
  for (int32_t at = static_cast<int32_t>(i); at != kNone; at = parent_[static_cast<size_t>(at)])
    chain.push_back(static_cast<size_t>(at));
  std::string result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) result.push_back('\\');
    result.append(name(*it));
  }
  return result;
}

int32_t DirTree::child(size_t i, std::string_view wanted) const {
  for (int32_t c = firstChild_[i]; c != kNone; c = nextSibling_[static_cast<size_t>(c)])
    if (name(static_cast<size_t>(c)) == wanted) return c;
  return kNone;
}

}  // namespace dgmap
