// A file's identity on the host, its device and inode, and its hash, for
// the sets and maps the POSIX host keeps of files and directories it has
// met.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace dirgauge {

struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Directories from the one being read up to the host's root, or some of
// them: what a mount point must not lead back to.
using Identities = std::vector<FileIdentity>;

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.dev * 0x9E3779B97F4A7C15ULL ^ identity.ino);
  }
};

// Whether `identity` is among `identities`.
inline bool IsAmong(const FileIdentity& identity, const Identities& identities) {
  for (const FileIdentity& one : identities) {
    if (one == identity) return true;
  }
  return false;
}

}  // namespace dirgauge
