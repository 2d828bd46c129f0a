// A search named by a chain instead of a copy of its whole path: one named
// by text keeps that text, a child found through an open search only its
// name and a link to that search, so deep trees cost memory linear in
// their depth. Both hosts name their searches so.
//
// `Search` derives from ChainNamed<Search> and has `parent` (null for one
// named by text), `length` (of the whole text naming it), `Name()` (a
// child's name) and `Text()` (the text of one named by text).
#pragma once

#include <string>
#include <string_view>

#include "platform/typed_path.h"

namespace dirgauge {

template <class Search>
struct ChainNamed {
  // True when `text` names this search's directory, a separator of either
  // kind standing between its components.
  bool IsNamedBy(std::string_view text) const {
    const Search* search = &Self();
    if (text.size() != search->length) return false;
    for (; search->parent != nullptr; search = search->parent) {
      if (!EndsWithComponent(text, search->Name())) return false;
      text.remove_suffix(search->Name().size() + 1);
    }
    return text == search->Text();
  }

  // Filled from the end, so a deep search needs no recursion.
  std::string WholeText() const {
    const Search* search = &Self();
    std::string whole(search->length, '\\');
    std::size_t end = search->length;
    for (; search->parent != nullptr; search = search->parent) {
      end -= search->Name().size();
      whole.replace(end, search->Name().size(), search->Name());
      --end;
    }
    whole.replace(0, search->Text().size(), search->Text());
    return whole;
  }

  static bool EndsWithComponent(std::string_view text, std::string_view name) {
    return text.size() > name.size() && text.ends_with(name) && IsSeparator(text[text.size() - name.size() - 1]);
  }

 private:
  const Search& Self() const { return static_cast<const Search&>(*this); }
};

}  // namespace dirgauge
