#include "dirgauge-map/browse/search.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dgmap::browse {
namespace {

// Both separators as `\\`, ASCII letters in lower case. Every byte of
// every name passes through here, so it is arithmetic, not a table or a
// call.
char Normal(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == '/') return '\\';
  return static_cast<char>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 'a' - 'A' : 0));
}

// Whether `text`, normalised, holds `wanted` (normalised, not empty),
// without a copy of it.
bool HoldsNormal(std::string_view text, std::string_view wanted) {
  if (text.size() < wanted.size()) return false;
  const std::size_t last = text.size() - wanted.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (Normal(text[at]) != wanted[0]) continue;
    std::size_t i = 1;
    while (i < wanted.size() && Normal(text[at + i]) == wanted[i]) ++i;
    if (i == wanted.size()) return true;
  }
  return false;
}

// Whether `name`, normalised, begins with `start`.
bool StartsNormal(std::string_view name, std::string_view start) {
  if (name.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (Normal(name[i]) != start[i]) return false;
  return true;
}

// Whether the path of directory `i`, normalised, ends with `end`: compared
// from the back, name by name up the tree, so nothing is put together.
bool PathEndsWith(const DirTree& tree, std::size_t i, std::string_view end) {
  for (std::int32_t at = static_cast<std::int32_t>(i); at != DirTree::kNone;) {
    const std::string_view name = tree.name(static_cast<std::size_t>(at));
    for (std::size_t k = name.size(); k > 0; --k) {
      if (end.empty()) return true;
      if (Normal(name[k - 1]) != end.back()) return false;
      end.remove_suffix(1);
    }
    if (end.empty()) return true;
    at = tree.parent(static_cast<std::size_t>(at));
    if (at == DirTree::kNone || end.back() != '\\') return false;
    end.remove_suffix(1);
  }
  return end.empty();
}

// The end of directory `i`'s path, normalised: its name, with as much of
// the path above as a match of `length` ending in the name can take.
std::string PathEnd(const DirTree& tree, std::size_t i, std::size_t length) {
  const std::size_t keep = tree.name(i).size() + length;
  std::vector<std::string_view> names;  // from `i` up
  std::size_t size = 0;
  for (std::int32_t at = static_cast<std::int32_t>(i); at != DirTree::kNone && size < keep;
       at = tree.parent(static_cast<std::size_t>(at))) {
    names.push_back(tree.name(static_cast<std::size_t>(at)));
    size += names.back().size() + 1;
  }
  std::string text;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin()) text.push_back('\\');
    for (const char c : *name) text.push_back(Normal(c));
  }
  // Whole names came in; what lies further up than a match can reach goes.
  return text.size() > keep ? text.substr(text.size() - keep) : text;
}

// Calls `hit` for each directory of `tree` whose path holds `wanted`
// (normalised, not empty) with the match ending in its own name. A text
// without a separator can only be inside a name. With one, the match's
// last separator is the one before the name (a name holds none, but for
// the base and those in `odd`): so the name begins with what follows it,
// and the parent's path ends with what comes before. No path is put
// together but for the few odd ones, so a chain of thousands of levels
// costs no more per directory than a shallow tree.
template <typename Hit>
void Search(const DirTree& tree, const std::vector<std::int32_t>& odd, std::string_view wanted, std::size_t begin,
            std::size_t end, Hit hit) {
  const std::size_t separator = wanted.rfind('\\');
  if (separator == std::string_view::npos) {
    for (std::size_t i = begin; i < end; ++i)
      if (HoldsNormal(tree.name(i), wanted)) hit(i);
    return;
  }
  const std::string_view head = wanted.substr(0, separator);
  const std::string_view last = wanted.substr(separator + 1);
  auto next_odd = std::lower_bound(odd.begin(), odd.end(), static_cast<std::int32_t>(begin));
  std::int32_t parent_seen = DirTree::kNone;  // siblings often come one after another
  bool parent_ends_with_head = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (next_odd != odd.end() && static_cast<std::size_t>(*next_odd) == i) {
      ++next_odd;
      if (PathEnd(tree, i, wanted.size()).find(wanted) != std::string::npos) hit(i);
      continue;
    }
    if (!StartsNormal(tree.name(i), last)) continue;
    const std::int32_t parent = tree.parent(i);
    if (parent != parent_seen) {
      parent_seen = parent;
      parent_ends_with_head = PathEndsWith(tree, static_cast<std::size_t>(parent), head);
    }
    if (parent_ends_with_head) hit(i);
  }
}

}  // namespace

void FindPaths(const Model& model, std::string_view text, const std::function<void(Place)>& found) {
  if (text.empty()) return;
  std::string wanted;
  for (const char c : text) wanted.push_back(Normal(c));
  const DirTree& newer = model.newer();
  Search(newer, model.NamesWithSeparators(false), wanted, 0, newer.size(), [&](std::size_t i) {
    found({static_cast<std::int32_t>(i), false});
  });
  // Of the older report, only what is gone from the newer.
  for (const Model::GoneRun& run : model.GoneRuns())
    Search(*model.older(), model.NamesWithSeparators(true), wanted, static_cast<std::size_t>(run.begin),
           static_cast<std::size_t>(run.end), [&](std::size_t i) {
             found({static_cast<std::int32_t>(i), true});
           });
}

}  // namespace dgmap::browse
