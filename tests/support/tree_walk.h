// A second, independent walk of a host tree that holds no path at all: every
// directory is opened relative to its parent and left through "..", so it
// takes trees whose paths are far beyond PATH_MAX and deeper than the test's
// own descriptor limit. It counts what the programs count (apparent sizes,
// links and special files with their own size, anything hard-linked once at
// the first link met, dot directories nowhere, totals that stop at the
// largest 64-bit value) and prints the 32-bit edition's report lines from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dirgauge::testing {

struct WalkedDir {
  std::string name;                  // host name; empty for the top
  std::int64_t size = 0;             // its files and everything below it
  std::vector<WalkedDir> children;   // subdirectories in the host's order
  std::vector<std::string> entries;  // every entry's name in the host's order, "." and ".." aside
};

// The tree below `host_dir`. A directory that cannot be opened or read is
// empty.
WalkedDir WalkTree(const std::string& host_dir);

// The names in the host directory `dir` in the order the host lists them,
// "." and ".." aside; empty when it cannot be listed.
std::vector<std::string> ListedNames(const std::string& dir);

// The 32-bit edition's report lines (no header, no closing rule) for `tree`,
// shown as `shown_base`, on a drive of `capacity` bytes.
std::string WalkedLines32(const WalkedDir& tree, const std::string& shown_base, std::int64_t capacity);

}  // namespace dirgauge::testing
