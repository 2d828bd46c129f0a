#include "dirgauge-map/history.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace dgmap {

History::History(std::size_t reports) : expected_(reports) {
  reports_.reserve(reports);
  bytes_.reserve(reports);
}

std::int32_t History::NewNode(std::int32_t parent, std::string_view name) {
  if (parent_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("too many directories");
  const auto node = static_cast<std::int32_t>(parent_.size());
  parent_.push_back(parent);
  first_child_.push_back(DirTree::kNone);
  last_child_.push_back(DirTree::kNone);
  next_sibling_.push_back(DirTree::kNone);
  next_of_name_.push_back(DirTree::kNone);
  taken_in_.push_back(0);
  names_.emplace_back(name);
  if (parent != DirTree::kNone) {
    const auto p = static_cast<std::size_t>(parent);
    if (last_child_[p] == DirTree::kNone)
      first_child_[p] = node;
    else
      next_sibling_[static_cast<std::size_t>(last_child_[p])] = node;
    last_child_[p] = node;
  }
  return node;
}

// The child of `parent` named `name` that no directory of this report has
// taken yet, made if there is none: siblings of one name (names that differ
// only in a byte the programs print as `?`) pair up in report order, the
// first with the first, as the growth view pairs them.
std::int32_t History::Child(std::int32_t parent, std::string_view name, std::size_t report) {
  key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
  key_.append(name);
  std::int32_t& first = first_of_name_.try_emplace(key_, DirTree::kNone).first->second;
  if (first == DirTree::kNone) return first = NewNode(parent, name);
  std::int32_t node = first;
  while (taken_in_[static_cast<std::size_t>(node)] == report + 1) {
    const std::int32_t next = next_of_name_[static_cast<std::size_t>(node)];
    if (next == DirTree::kNone) {
      const std::int32_t added = NewNode(parent, name);
      next_of_name_[static_cast<std::size_t>(node)] = added;
      return added;
    }
    node = next;
  }
  return node;
}

// Matches the directories of `tree`, report `report`, to the nodes, adding
// the new ones; the node of each directory.
std::vector<std::int32_t> History::Align(const DirTree& tree, std::size_t report) {
  std::vector<std::int32_t> nodes(tree.size(), DirTree::kNone);
  std::vector<std::int64_t>& bytes = bytes_.emplace_back();
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::int32_t node = 0;
    if (tree.depth(i) == 0) {
      if (parent_.empty()) NewNode(DirTree::kNone, tree.name(i));
      names_[0] = tree.name(i);  // the newest base's path names the tree
    } else {
      node = Child(nodes[static_cast<std::size_t>(tree.parent(i))], tree.name(i), report);
    }
    const auto at = static_cast<std::size_t>(node);
    taken_in_[at] = static_cast<std::uint32_t>(report + 1);
    if (bytes.size() <= at) bytes.resize(at + 1, kAbsent);
    bytes[at] = tree.bytes(i);
    nodes[i] = node;
  }
  return nodes;
}

void History::Add(std::unique_ptr<LoadedReport> report) {
  const std::size_t k = reports_.size();
  reports_.push_back({report->label, report->modified, report->tree.facts(), report->end, report->tree.size()});
  std::vector<std::int32_t> nodes = Align(report->tree, k);
  if (k == 0) {
    first_nodes_ = std::move(nodes);
    first_ = std::move(report);
  } else if (k + 1 == expected_) {
    last_nodes_ = std::move(nodes);
    last_ = std::move(report);
  }
}

void History::Finish() {
  // Parents before children, each node's children in the order they first
  // appeared: the order of a report, so the tree takes them as it takes a
  // report's lines.
  tree_.Header(reports_.back().facts);
  index_of_.assign(parent_.size(), DirTree::kNone);
  std::vector<std::int32_t> path;  // the nodes from the base down
  std::int32_t node = parent_.empty() ? DirTree::kNone : 0;
  while (node != DirTree::kNone) {
    const auto at = static_cast<std::size_t>(node);
    DirectoryEntry entry;
    entry.depth = static_cast<std::uint32_t>(path.size());
    entry.name = names_[at];
    for (std::size_t k = bytes_.size(); k-- > 0;)
      if (at < bytes_[k].size() && bytes_[k][at] != kAbsent) {
        entry.bytes = bytes_[k][at];
        break;
      }
    index_of_[at] = static_cast<std::int32_t>(node_of_.size());
    node_of_.push_back(node);
    tree_.Directory(entry);
    if (first_child_[at] != DirTree::kNone) {
      path.push_back(node);
      node = first_child_[at];
      continue;
    }
    // Up to the nearest ancestor with a sibling still to come.
    while (node != DirTree::kNone && next_sibling_[static_cast<std::size_t>(node)] == DirTree::kNone) {
      if (path.empty()) {
        node = DirTree::kNone;
      } else {
        node = path.back();
        path.pop_back();
      }
    }
    if (node != DirTree::kNone) node = next_sibling_[static_cast<std::size_t>(node)];
  }
}

std::int64_t History::bytes(std::size_t report, std::size_t i) const {
  const auto node = static_cast<std::size_t>(node_of_[i]);
  const std::vector<std::int64_t>& column = bytes_[report];
  return node < column.size() ? column[node] : kAbsent;
}

std::int32_t History::InTree(bool last, std::size_t i) const {
  const std::vector<std::int32_t>& nodes = last ? last_nodes_ : first_nodes_;
  return index_of_[static_cast<std::size_t>(nodes[i])];
}

}  // namespace dgmap
