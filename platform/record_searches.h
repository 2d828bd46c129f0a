// The search life cycle of a host that keeps each search in its record
// (`ff_reserved`), the same for every such host: a record that still holds
// the search asked for serves it again from its first entry; any other is
// closed first, then given a new search; FindNext goes on with the record's
// search and FindClose releases it.
//
// `Host` has a `Search` type, an OpenSearches<Search> `open_`, and the
// members `Open(parent, dir, typed_dir)`, `HandOutFirst(search, rec,
// attrib)`, `NextEntry(search, rec)` and `Release(search)`; it befriends
// this type.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "platform/search_pattern.h"

namespace dirgauge {

// Hands out an entry in `rec`: its size, attributes and name, cut to the
// record's room.
inline void FillRecord(ffblk* rec, std::int64_t size, std::uint8_t attrib, std::string_view name) {
  const std::size_t length = name.size() < sizeof rec->ff_name ? name.size() : sizeof rec->ff_name - 1;
  rec->ff_fsize = size;
  rec->ff_attrib = attrib;
  std::memcpy(rec->ff_name, name.data(), length);
  rec->ff_name[length] = '\0';
}

template <class Host>
struct RecordSearches {
  using Search = typename Host::Search;

  // The directory that the pattern's text names: a child of an open search
  // when one has just handed out an entry of that name, else as typed.
  static int First(Host& host, std::string_view pattern, ffblk* rec, unsigned attrib) {
    std::string_view typed_dir;
    if (!DirectoryOfPattern(pattern, &typed_dir)) {
      Close(host, rec);
      return 1;
    }
    const std::string_view dir = typed_dir.substr(0, typed_dir.size() - 1);
    auto* search = static_cast<Search*>(rec->ff_reserved);
    if (search == nullptr || !host.open_.Names(search, dir)) {
      // The old search goes before the new one is opened: it leaves the path
      // and gives back its directory first.
      Close(host, rec);
      search = host.Open(host.open_.Finding(dir), dir, typed_dir);
      rec->ff_reserved = search;
    }
    return search == nullptr ? 1 : host.HandOutFirst(search, rec, attrib);
  }

  static int Next(Host& host, ffblk* rec) {
    auto* search = static_cast<Search*>(rec->ff_reserved);
    return search == nullptr ? 1 : host.NextEntry(search, rec);
  }

  static void Close(Host& host, ffblk* rec) {
    auto* search = static_cast<Search*>(rec->ff_reserved);
    rec->ff_reserved = nullptr;
    if (search != nullptr) host.Release(search);
  }
};

}  // namespace dirgauge
