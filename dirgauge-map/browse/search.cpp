#include "dirgauge-map/browse/search.h"

#include <string>

namespace dgmap::browse {
namespace {

char Normal(char c) {
  if (c == '/') return '\\';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendNormal(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(Normal(c));
}

// Calls `hit` for each directory of `tree` whose path holds `wanted`
// (normalised) with the match ending in its own name. A path is kept only
// as far back as a match can begin, so a chain of thousands of levels
// costs no more per directory than a shallow tree.
template <typename Hit>
void Search(const DirTree& tree, std::string_view wanted, Hit hit) {
  std::string text;
  if (wanted.find('\\') == std::string_view::npos) {
    for (std::size_t i = 0; i < tree.size(); ++i) {
      text.clear();
      AppendNormal(text, tree.name(i));
      if (text.find(wanted) != std::string::npos) hit(i);
    }
    return;
  }
  const std::size_t keep = wanted.size() - 1;
  std::vector<std::string> tails;  // by depth: the end of the path down to there
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::uint32_t depth = tree.depth(i);
    text.clear();
    if (depth > 0) {
      text = tails[depth - 1];
      text.push_back('\\');
    }
    AppendNormal(text, tree.name(i));
    if (text.find(wanted) != std::string::npos) hit(i);
    if (tails.size() <= depth) tails.resize(depth + 1);
    tails[depth].assign(text, text.size() > keep ? text.size() - keep : 0);
  }
}

}  // namespace

std::vector<Place> FindPaths(const Model& model, std::string_view text) {
  std::vector<Place> found;
  if (text.empty()) return found;
  std::string wanted;
  AppendNormal(wanted, text);
  Search(model.newer(), wanted, [&](std::size_t i) { found.push_back({static_cast<std::int32_t>(i), false}); });
  if (model.older() != nullptr)
    Search(*model.older(), wanted, [&](std::size_t i) {
      if (model.Unmatched(i)) found.push_back({static_cast<std::int32_t>(i), true});
    });
  return found;
}

}  // namespace dgmap::browse
