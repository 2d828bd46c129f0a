// One directory read in full: every entry with the attributes, size and
// name the searches hand out. Both passes of a search over the directory
// (files, then subdirectories) are served from one listing, so the host is
// asked once per directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/read_ahead/system/identity.h"

namespace dirgauge {

struct ListedEntry {
  FileIdentity identity;    // of the entry on the host
  std::int64_t size = 0;    // bytes of data; 0 for directories
  std::uint32_t name = 0;   // offset of the host name in Listing::names
  std::uint32_t shown = 0;  // offset of the name the search shows
  std::uint8_t name_length = 0;
  std::uint8_t shown_length = 0;
  std::uint8_t attrib = 0;
  bool shared_inode = false;     // a file with more than one link (of any kind but a directory)
  bool unseen = false;           // vanished before its statx, or never stat'ed
  bool found_directory = false;  // its type came to light only through statx
};

struct Listing {
  FileIdentity identity;  // of the directory itself
  bool is_host_root = false;
  std::vector<ListedEntry> entries;
  std::string names;  // host and shown names, each followed by a NUL

  std::string_view HostName(const ListedEntry& entry) const { return {names.data() + entry.name, entry.name_length}; }
  std::string_view ShownName(const ListedEntry& entry) const {
    return {names.data() + entry.shown, entry.shown_length};
  }

  // Appends a name and returns its offset.
  std::uint32_t AddName(std::string_view text) {
    const auto offset = static_cast<std::uint32_t>(names.size());
    names.append(text);
    names.push_back('\0');
    return offset;
  }
};

}  // namespace dirgauge
