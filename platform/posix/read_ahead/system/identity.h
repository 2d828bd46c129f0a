// A file's identity on the host, (device, inode), and its hash, for the
// sets and maps the POSIX host keeps of files and directories it has met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace dirgauge {

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.first * 0x9E3779B97F4A7C15ULL ^ identity.second);
  }
};

}  // namespace dirgauge
