// A search of the POSIX host, as the host's search files share it: the
// lifecycle (search.cpp) and the opening of the directory it reads
// (child_search.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix/host_platform.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/search_chain.h"

namespace dirgauge {

// A base keeps the text it was given, a child its name in the parent's
// listing and its entry there (see ChainNamed).
struct HostPlatform::Search : ChainNamed<HostPlatform::Search> {
  Search* parent = nullptr;        // the search that found it; null for a base
  std::size_t entry = 0;           // its entry in the parent's listing
  std::string text;                // a base's whole text, or a child's name
  std::size_t length = 0;          // of the whole text naming it
  std::size_t open_children = 0;   // open searches whose parent this is
  Directory* directory = nullptr;  // null when it could not be opened
  Directory* taken = nullptr;      // the subdirectory handed out last, taken for the scan to enter
  std::size_t taken_index = 0;     // its entry
  bool on_path = false;            // its directory's identity is on the path guard's path
  bool links_counted = false;      // its listing has had its hard links counted once
  std::size_t next = 0;            // next entry to consider
  std::size_t current = 0;         // one past the entry handed out last
  unsigned mask = 0;

  std::string_view Name() const { return text; }
  std::string_view Text() const { return text; }

  std::string_view HandedOutDirectoryName() const {
    if (directory == nullptr || !directory->readable || current == 0) return {};
    const Listing& listing = directory->listing;
    const ListedEntry& handed = listing.entries[current - 1];
    return (handed.attrib & FA_DIREC) != 0 ? listing.ShownName(handed) : std::string_view{};
  }
};

}  // namespace dirgauge
