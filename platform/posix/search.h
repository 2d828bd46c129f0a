// A search of the POSIX host, as the host's search files share it: the
// lifecycle (search.cpp) and the opening of the directory it reads
// (child_search.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/listing.h"
#include "platform/posix/host_platform.h"
#include "platform/read_ahead/directory.h"
#include "platform/typed_path.h"

namespace dirgauge {

// A search names its directory without a copy of the whole path: a base
// keeps the text it was given, a child found through an open search keeps
// its name, its entry and a link to that search, so deep trees cost memory
// linear in their depth.
struct HostPlatform::Search {
  Search* parent = nullptr;         // the search that found it; null for a base
  std::size_t entry = 0;            // its entry in the parent's listing
  std::string text;                 // a base's whole text, or a child's name
  std::size_t length = 0;           // of the whole text naming it
  std::size_t open_children = 0;    // open searches whose parent this is
  Directory* directory = nullptr;   // null when it could not be opened
  Directory* taken = nullptr;       // the subdirectory handed out last, taken for the scan to enter
  std::size_t taken_index = 0;      // its entry
  bool on_path = false;             // its directory's identity is in on_path_
  bool links_counted = false;      // its listing has had its hard links counted once
  std::size_t next = 0;             // next entry to consider
  std::size_t current = 0;          // one past the entry handed out last
  unsigned mask = 0;

  // True when `dir` names this search's directory, a separator of either
  // kind standing between its components.
  bool IsNamedBy(std::string_view dir) const {
    if (dir.size() != length) return false;
    const Search* search = this;
    for (; search->parent != nullptr; search = search->parent) {
      if (!EndsWithComponent(dir, search->text)) return false;
      dir.remove_suffix(search->text.size() + 1);
    }
    return dir == search->text;
  }

  // Filled from the end, so a deep search needs no recursion.
  std::string WholeText() const {
    std::string whole(length, '\\');
    std::size_t end = length;
    for (const Search* search = this; search != nullptr; search = search->parent) {
      end -= search->text.size();
      whole.replace(end, search->text.size(), search->text);
      if (search->parent != nullptr) --end;
    }
    return whole;
  }

  static bool EndsWithComponent(std::string_view dir, std::string_view name) {
    return dir.size() > name.size() && dir.ends_with(name) && IsSeparator(dir[dir.size() - name.size() - 1]);
  }
};

}  // namespace dirgauge
