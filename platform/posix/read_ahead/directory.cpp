/*
 * Answers from a directory's listing, parent chain and identity what the scan enters below it,
 * what lies above it and whether a descriptor still leads to it.
 */
#include "platform/posix/read_ahead/directory.h"

#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/system/dir_reader.h"

namespace dirgauge {

void EntriesToEnter(const Directory& dir, std::vector<std::uint32_t>& entries) {
  entries.clear();
  if (!dir.readable) return;
  const Listing& listing = dir.listing;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (DirectoryReader::ScanEnters(listing, listing.entries[i])) entries.push_back(static_cast<std::uint32_t>(i));
  }
}

Identities AncestorsOf(const Directory& dir) {
  Identities identities;
  const Directory* base = &dir;
  for (const Directory* up = &dir; up != nullptr; up = up->parent) {
    identities.push_back(up->identity);
    base = up;
  }
  // The loop leaves `base` at the top of the parent chain, whose `above` carries the path on to
  // the root.
  identities.insert(identities.end(), base->above.begin(), base->above.end());
  return identities;
}

bool IsDirectory(int fd, const Directory& dir) {
  FileIdentity identity;
  return Identify(fd, &identity) && identity == dir.identity;
}

}  // namespace dirgauge
