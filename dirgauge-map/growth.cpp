#include "dirgauge-map/growth.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace dgmap {
namespace {

// The children of one older directory not matched yet, by name. Names that
// differ only in a byte the programs print as `?` come out alike, so a name
// can stand for several siblings: they wait in report order, each linked to
// the next of its name.
class UnmatchedChildren {
 public:
  explicit UnmatchedChildren(const DirTree& older)
      : older_(older), next_of_name_(older.size(), DirTree::kNone), taken_(older.size(), false) {}

  void Fill(std::size_t parent) {
    by_name_.clear();
    for (std::int32_t c = older_.first_child(parent); c != DirTree::kNone;
         c = older_.next_sibling(static_cast<std::size_t>(c))) {
      auto [entry, added] = by_name_.try_emplace(older_.name(static_cast<std::size_t>(c)), Queue{c, c});
      if (!added) {
        next_of_name_[static_cast<std::size_t>(entry->second.last)] = c;
        entry->second.last = c;
      }
    }
  }

  // The first unmatched child named `name`, now matched; or kNone.
  std::int32_t Take(std::string_view name) {
    auto found = by_name_.find(name);
    if (found == by_name_.end() || found->second.first == DirTree::kNone) return DirTree::kNone;
    const std::int32_t taken = found->second.first;
    found->second.first = next_of_name_[static_cast<std::size_t>(taken)];
    taken_[static_cast<std::size_t>(taken)] = true;
    return taken;
  }

  // Calls `visit` for each child that was never taken, in report order.
  template <typename Visit>
  void ForEachLeft(std::size_t parent, Visit visit) const {
    for (std::int32_t c = older_.first_child(parent); c != DirTree::kNone;
         c = older_.next_sibling(static_cast<std::size_t>(c)))
      if (!taken_[static_cast<std::size_t>(c)]) visit(c);
  }

 private:
  struct Queue {
    std::int32_t first;  // kNone when all of the name are taken
    std::int32_t last;
  };

  const DirTree& older_;
  std::vector<std::int32_t> next_of_name_;  // by index in the older tree
  std::vector<bool> taken_;                 // the same
  std::unordered_map<std::string_view, Queue> by_name_;
};

// Matches the children of `new_parent` to those of `old_parent` by name.
void MatchChildren(const DirTree& newer, std::size_t old_parent, std::size_t new_parent, Growth& growth,
                   UnmatchedChildren& unmatched) {
  unmatched.Fill(old_parent);
  for (std::int32_t c = newer.first_child(new_parent); c != DirTree::kNone;
       c = newer.next_sibling(static_cast<std::size_t>(c)))
    growth.older[static_cast<std::size_t>(c)] = unmatched.Take(newer.name(static_cast<std::size_t>(c)));
  unmatched.ForEachLeft(old_parent, [&](std::int32_t c) {
    growth.gone.push_back({static_cast<std::int32_t>(new_parent), c});
  });
}

}  // namespace

Growth CompareTrees(const DirTree& older, const DirTree& newer) {
  Growth growth;
  growth.older.assign(newer.size(), DirTree::kNone);
  if (older.empty() || newer.empty()) return growth;
  growth.older[0] = 0;
  UnmatchedChildren unmatched(older);
  // Report order puts every parent before its children, so a parent's
  // match is known when its children are matched.
  for (std::size_t i = 0; i < newer.size(); ++i) {
    const std::int32_t match = growth.older[i];
    if (match != DirTree::kNone) MatchChildren(newer, static_cast<std::size_t>(match), i, growth, unmatched);
  }
  return growth;
}

}  // namespace dgmap
