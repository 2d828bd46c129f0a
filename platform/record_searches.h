// How a host that keeps each search in its record (`ff_reserved`) starts
// one, the same for every such host: a record that still holds the search
// asked for serves it again from its first entry; any other is closed
// first, then given a new search.
//
// `Host` has a `Search` type with `IsNamedBy(dir)`, `parent`, `entry` and
// `current`, and the members `Open(parent, dir, typed_dir)`,
// `SearchFinding(dir)`, `HandedOutDirectory(search)`, `Restart(search,
// rec, attrib)` and `FindClose(rec)`; it befriends this type.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "platform/search_pattern.h"

namespace dirgauge {

template <class Host>
struct RecordSearches {
  using Search = typename Host::Search;

  // The directory that the pattern's text names: a child of an open search
  // when one has just handed out an entry of that name, else as typed.
  static int ByText(Host& host, std::string_view pattern, ffblk* rec, unsigned attrib) {
    std::string_view typed_dir;
    if (!DirectoryOfPattern(pattern, &typed_dir)) {
      host.FindClose(rec);
      return 1;
    }
    const std::string_view dir = typed_dir.substr(0, typed_dir.size() - 1);
    auto* search = static_cast<Search*>(rec->ff_reserved);
    if (search == nullptr || !search->IsNamedBy(dir)) {
      search = Replace(host, rec, [&] { return host.Open(host.SearchFinding(dir), dir, typed_dir); });
    }
    return host.Restart(search, rec, attrib);
  }

  // The subdirectory the search of `parent_rec` handed out last, whatever
  // text would name it; the pattern serves a parent that holds no such
  // entry.
  static int ThroughParent(Host& host, const ffblk& parent_rec, std::string_view pattern, ffblk* rec, unsigned attrib) {
    auto* parent = static_cast<Search*>(parent_rec.ff_reserved);
    if (!Host::HandedOutDirectory(parent)) return ByText(host, pattern, rec, attrib);
    auto* search = static_cast<Search*>(rec->ff_reserved);
    if (search == nullptr || search->parent != parent || search->entry != parent->current - 1) {
      search = Replace(host, rec, [&] { return host.Open(parent, {}, {}); });
    }
    return host.Restart(search, rec, attrib);
  }

 private:
  // The old search goes before the new one is opened: it leaves the path
  // and gives back its directory first.
  template <class OpenNew>
  static Search* Replace(Host& host, ffblk* rec, const OpenNew& open_new) {
    host.FindClose(rec);
    Search* search = open_new();
    rec->ff_reserved = search;
    return search;
  }
};

}  // namespace dirgauge
