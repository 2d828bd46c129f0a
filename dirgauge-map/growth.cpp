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
      : older_(older), nextOfName_(older.size(), DirTree::kNone), taken_(older.size(), false) {}

  void Fill(size_t parent) {
    byName_.clear();
    for (int32_t c = older_.firstChild(parent); c != DirTree::kNone; c = older_.nextSibling(static_cast<size_t>(c))) {
      auto [entry, added] = byName_.try_emplace(older_.name(static_cast<size_t>(c)), Queue{c, c});
      if (!added) {
        nextOfName_[static_cast<size_t>(entry->second.last)] = c;
        entry->second.last = c;
      }
    }
  }

  // The first unmatched child named `name`, now matched; or kNone.
  int32_t Take(std::string_view name) {
    auto found = byName_.find(name);
    if (found == byName_.end() || found->second.first == DirTree::kNone) return DirTree::kNone;
    const int32_t taken = found->second.first;
    found->second.first = nextOfName_[static_cast<size_t>(taken)];
    taken_[static_cast<size_t>(taken)] = true;
    return taken;
  }

  // Calls `visit` for each child that was never taken, in report order.
  template <typename Visit>
  void ForEachLeft(size_t parent, Visit visit) const {
    for (int32_t c = older_.firstChild(parent); c != DirTree::kNone; c = older_.nextSibling(static_cast<size_t>(c)))
      if (!taken_[static_cast<size_t>(c)]) visit(c);
  }

 private:
  struct Queue {
    int32_t first;  // kNone when all of the name are taken
    int32_t last;
  };

  const DirTree& older_;
  std::vector<int32_t> nextOfName_;  // by index in the older tree
  std::vector<bool> taken_;          // the same
  std::unordered_map<std::string_view, Queue> byName_;
};

// Matches the children of `newParent` to those of `oldParent` by name.
void MatchChildren(const DirTree& newer, size_t oldParent, size_t newParent, Growth& growth,
                   UnmatchedChildren& unmatched) {
  unmatched.Fill(oldParent);
  for (int32_t c = newer.firstChild(newParent); c != DirTree::kNone; c = newer.nextSibling(static_cast<size_t>(c)))
    growth.older[static_cast<size_t>(c)] = unmatched.Take(newer.name(static_cast<size_t>(c)));
  unmatched.ForEachLeft(oldParent, [&](int32_t c) { growth.gone.push_back({static_cast<int32_t>(newParent), c}); });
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
  for (size_t i = 0; i < newer.size(); ++i) {
    const int32_t match = growth.older[i];
    if (match != DirTree::kNone) MatchChildren(newer, static_cast<size_t>(match), i, growth, unmatched);
  }
  return growth;
}

}  // namespace dgmap
