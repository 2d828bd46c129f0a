/*
 * Matches two directory trees from the root down, pairing children by name only under parents that
 * are themselves paired. One pass over the newer tree is enough, and a single name map is reused
 * for each pair of parents.
 */
#include "dirgauge-map/growth.h"

#include <string_view>
#include <unordered_map>

namespace dgmap {
namespace {

// Matches the children of `newParent` to those of `oldParent` by name.
void MatchChildren(const DirTree& older, const DirTree& newer, size_t oldParent, size_t newParent, Growth& growth,
                   std::unordered_map<std::string_view, int32_t>& byName) {
    // With old children a, b and new children b, c: b is paired, c keeps kNone as new, and a is
    // listed as gone. The keys are views into the older tree's names, so that tree must stay
    // unchanged meanwhile.
    byName.clear();
    for (int32_t c = older.firstChild(oldParent); c != DirTree::kNone; c = older.nextSibling(static_cast<size_t>(c)))
        byName.emplace(older.name(static_cast<size_t>(c)), c);
    for (int32_t c = newer.firstChild(newParent); c != DirTree::kNone; c = newer.nextSibling(static_cast<size_t>(c))) {
        auto found = byName.find(newer.name(static_cast<size_t>(c)));
        if (found == byName.end()) continue;
        growth.older[static_cast<size_t>(c)] = found->second;
        // Marks the old directory as taken, so a second new sibling of the same name counts as
        // new.
        found->second = DirTree::kNone;
    }
    for (int32_t c = older.firstChild(oldParent); c != DirTree::kNone; c = older.nextSibling(static_cast<size_t>(c))) {
        auto found = byName.find(older.name(static_cast<size_t>(c)));
        if (found != byName.end() && found->second == c)
            growth.gone.push_back({static_cast<int32_t>(newParent), c});
    }
}

}  // namespace

Growth CompareTrees(const DirTree& older, const DirTree& newer) {
    Growth growth;
    growth.older.assign(newer.size(), DirTree::kNone);
    if (older.empty() || newer.empty()) return growth;
    // The roots are paired whatever their names.
    growth.older[0] = 0;
    std::unordered_map<std::string_view, int32_t> byName;
    // Report order puts every parent before its children, so a parent's
    // match is known when its children are matched.
    for (size_t i = 0; i < newer.size(); ++i) {
        const int32_t match = growth.older[i];
        if (match != DirTree::kNone) MatchChildren(older, newer, static_cast<size_t>(match), i, growth, byName);
    }
    return growth;
}

}  // namespace dgmap
