// The searches a host has open, outermost first, each named by a chain
// (ChainNamed), and which of them a text names.
//
// Comparing a text with a chain walks it to the base, which on a deep path
// costs a step per level for every search. The scan names each directory by
// the text it named the parent with, a separator and the name the parent
// handed out; so the text the innermost open search was asked by is kept in
// one buffer, extended by a name on the way down and cut on the way back,
// and a text is compared with that buffer first, in one run of bytes. Any
// other text is compared with the chain.
//
// `Search` derives from ChainNamed<Search> and has `parent` (null for one
// named by text), `open_children` (the open searches whose parent it is)
// and `HandedOutDirectoryName()`, the name of the subdirectory it handed
// out last (empty when the last entry it handed out is none).
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace dirgauge {

template <class Search>
class OpenSearches {
 public:
  const std::vector<Search*>& All() const { return open_; }
  bool Empty() const { return open_.empty(); }
  Search* Innermost() const { return open_.back(); }

  // `search` was opened by the text `dir`.
  void Add(Search* search, std::string_view dir) {
    open_.push_back(search);
    if (search->parent != nullptr && search->parent == holder_ && dir.size() > text_.size()) {
      text_.append(dir.substr(text_.size()));
    } else {
      text_.assign(dir);
    }
    holder_ = search;
  }

  // True when `dir` names the directory of `search`.
  bool Names(const Search* search, std::string_view dir) const {
    return (search == holder_ && dir == text_) || search->IsNamedBy(dir);
  }

  // The innermost open search whose last entry is the subdirectory `dir`
  // names, or null.
  Search* Finding(std::string_view dir) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      Search* parent = *it;
      const std::string_view name = parent->HandedOutDirectoryName();
      if (name.empty() || !Search::EndsWithComponent(dir, name)) continue;
      if (Names(parent, dir.substr(0, dir.size() - name.size() - 1))) return parent;
    }
    return nullptr;
  }

  // `search` closes. Searches closed out of order: `orphaned(child)` gives
  // each child left open its whole text, and whatever else it needs of its
  // parent, before the link to this one goes.
  template <class Orphaned>
  void Remove(Search* search, const Orphaned& orphaned) {
    if (search->parent != nullptr) --search->parent->open_children;
    for (auto it = open_.begin(); search->open_children > 0 && it != open_.end(); ++it) {
      Search* child = *it;
      if (child->parent != search) continue;
      orphaned(child);
      child->parent = nullptr;
      --search->open_children;
    }
    // The buffer named `search`, so its start names the parent.
    if (holder_ == search) {
      holder_ = search->parent;
      text_.resize(holder_ != nullptr ? holder_->length : 0);
    }
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      if (*it == search) {
        open_.erase(std::next(it).base());
        break;
      }
    }
  }

 private:
  std::vector<Search*> open_;
  const Search* holder_ = nullptr;  // the search `text_` names
  std::string text_;
};

}  // namespace dirgauge
