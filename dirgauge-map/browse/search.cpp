#include "dirgauge-map/browse/search.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace dgmap::browse {
namespace {

using dirgauge::utf8::NextSequence;
using dirgauge::utf8::Sequence;

// Both separators as `\\`, ASCII letters in lower case. Every byte of
// every name passes through here, so it is arithmetic, not a table or a
// call.
char Normal(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == '/') return '\\';
  return static_cast<char>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 'a' - 'A' : 0));
}

// `text` normalised into `out`: as Normal has it, and every other letter
// in lower case as the locale has it (so É finds é, as on the page). Bytes
// that are no UTF-8 stay as they are.
std::string_view Fold(std::string_view text, std::string& out) {
  out.clear();
  while (!text.empty()) {
    const Sequence sequence = NextSequence(text);
    if (sequence.kind != Sequence::kComplete || sequence.code < 0x80) {
      for (std::size_t i = 0; i < sequence.length; ++i) out.push_back(Normal(text[i]));
    } else {
      dirgauge::utf8::AppendUtf8(static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(sequence.code))), out);
    }
    text.remove_prefix(sequence.length);
  }
  return out;
}

// Whether `wanted` (normalised, not empty) is in `name` (ASCII alone),
// normalised, without a copy of it.
bool HoldsNormal(std::string_view name, std::string_view wanted) {
  if (name.size() < wanted.size()) return false;
  const std::size_t last = name.size() - wanted.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (Normal(name[at]) != wanted[0]) continue;
    std::size_t i = 1;
    while (i < wanted.size() && Normal(name[at + i]) == wanted[i]) ++i;
    if (i == wanted.size()) return true;
  }
  return false;
}

// Whether `name` (ASCII alone), normalised, begins with `start`.
bool StartsNormal(std::string_view name, std::string_view start) {
  if (name.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (Normal(name[i]) != start[i]) return false;
  return true;
}

// How much of `end` (normalised) the normalised `name` ends: all of the
// name (its length), or part of `end` (the length of `end`), or neither
// (npos).
std::size_t EndMatch(std::string_view name, std::string_view end, std::string& scratch) {
  std::size_t matched = 0;
  for (std::size_t k = name.size(); k > 0 && matched < end.size(); --k, ++matched) {
    if (static_cast<unsigned char>(name[k - 1]) >= 0x80) {
      const std::string_view folded = Fold(name, scratch);
      const std::size_t length = std::min(folded.size(), end.size());
      return folded.substr(folded.size() - length) == end.substr(end.size() - length) ? length : std::string_view::npos;
    }
    if (Normal(name[k - 1]) != end[end.size() - 1 - matched]) return std::string_view::npos;
  }
  return matched;
}

// Whether the path of directory `i`, normalised, ends with `end`: compared
// from the back, name by name up the tree, so nothing is put together.
bool PathEndsWith(const DirTree& tree, std::size_t i, std::string_view end, std::string& scratch) {
  for (std::int32_t at = static_cast<std::int32_t>(i); at != DirTree::kNone;) {
    const std::size_t matched = EndMatch(tree.name(static_cast<std::size_t>(at)), end, scratch);
    if (matched == std::string_view::npos) return false;
    end.remove_suffix(matched);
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
  std::string folded;
  std::vector<std::string> names = {std::string(Fold(tree.name(i), folded))};  // from `i` up
  const std::size_t keep = names[0].size() + length;
  std::size_t size = names[0].size();
  for (std::int32_t up = tree.parent(i); up != DirTree::kNone && size < keep;
       up = tree.parent(static_cast<std::size_t>(up))) {
    names.emplace_back(Fold(tree.name(static_cast<std::size_t>(up)), folded));
    size += names.back().size() + 1;
  }
  std::string text;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin()) text.push_back('\\');
    text.append(*name);
  }
  // Whole names came in; what lies further up than a match can reach goes.
  return text.size() > keep ? text.substr(text.size() - keep) : text;
}

// Calls `hit` for each directory in [begin, end) of `tree` whose path
// holds `wanted` (normalised, not empty) with the match ending in its own
// name. Names are compared in place; only the few `unusual` ones (the
// base, names with a separator or beyond ASCII) are folded, or have the
// end of their path put together. A text without a separator can only be
// inside a name. With one, the match's last separator is the one before
// the name: so the name begins with what follows it, and the parent's path
// ends with what comes before, compared from its end. So a chain of
// thousands of levels costs no more per directory than a shallow tree.
template <typename Hit>
void Search(const DirTree& tree, const std::vector<std::int32_t>& unusual, std::string_view wanted, std::size_t begin,
            std::size_t end, Hit hit) {
  std::string scratch;
  const std::size_t separator = wanted.rfind('\\');
  const bool across = separator != std::string_view::npos;
  const std::string_view head = across ? wanted.substr(0, separator) : std::string_view();
  const std::string_view last = across ? wanted.substr(separator + 1) : wanted;
  auto next_unusual = std::lower_bound(unusual.begin(), unusual.end(), static_cast<std::int32_t>(begin));
  std::int32_t parent_seen = DirTree::kNone;  // siblings often come one after another
  bool parent_ends_with_head = false;
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view name = tree.name(i);
    const bool plain = next_unusual == unusual.end() || static_cast<std::size_t>(*next_unusual) != i;
    if (!plain) ++next_unusual;
    if (!across) {
      if (plain ? HoldsNormal(name, wanted) : Fold(name, scratch).find(wanted) != std::string_view::npos) hit(i);
      continue;
    }
    const std::int32_t parent = tree.parent(i);
    if (parent == DirTree::kNone || (!plain && name.find_first_of("/\\") != std::string_view::npos)) {
      // The base, with no separator before its name; or a name whose own
      // separators may be where the match's last one is.
      if (PathEnd(tree, i, wanted.size()).find(wanted) != std::string::npos) hit(i);
      continue;
    }
    if (!(plain ? StartsNormal(name, last) : Fold(name, scratch).starts_with(last))) continue;
    if (parent != parent_seen) {
      parent_seen = parent;
      parent_ends_with_head = PathEndsWith(tree, static_cast<std::size_t>(parent), head, scratch);
    }
    if (parent_ends_with_head) hit(i);
  }
}

}  // namespace

void FindPaths(const Model& model, std::string_view text, const std::function<void(Place)>& found) {
  if (text.empty()) return;
  std::string folded;
  const std::string wanted(Fold(text, folded));
  const DirTree& newer = model.newer();
  Search(newer, model.UnusualNames(false), wanted, 0, newer.size(), [&](std::size_t i) {
    found({static_cast<std::int32_t>(i), false});
  });
  // Of the older report, only what is gone from the newer.
  for (const Model::GoneRun& run : model.GoneRuns())
    Search(*model.older(), model.UnusualNames(true), wanted, static_cast<std::size_t>(run.begin),
           static_cast<std::size_t>(run.end), [&](std::size_t i) {
             found({static_cast<std::int32_t>(i), true});
           });
}

}  // namespace dgmap::browse
