// A Windows directory tree as the host's directory search shows it, read by
// the lister (list_host_tree.cpp) under Wine: the facts the references start
// from, in the host's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dirgauge::testing {

struct HostEntry {
  std::u16string name;
  std::u16string short_name;  // empty when the host has none
  std::uint32_t attributes = 0;
  std::uint32_t tag = 0;  // reparse tag, as the search gives it
  std::int64_t size = 0;
  std::vector<HostEntry> contents;  // a directory the lister entered
};

struct HostListing {
  std::int64_t capacity = 0;  // of the current drive, in bytes
  std::int64_t cluster = 0;   // bytes per cluster of the current drive; 0 when unknown
  std::vector<HostEntry> entries;
};

// The tree below the Windows directory `dir`, listed from the working
// directory `cwd` (a host path), whose drive is the current drive.
HostListing ListHostTree(const std::string& dir, const std::string& cwd);

}  // namespace dirgauge::testing
