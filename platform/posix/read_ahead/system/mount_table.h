// The host's mount points, as the scan needs them: to see, without a system
// call per directory, which entries are the roots of other file systems, and
// which of those are kernel pseudo file systems that a scan must not enter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/read_ahead/system/identity.h"

namespace dirgauge {

class MountTable {
 public:
  struct MountPoint {
    std::string name;  // the entry's name in its parent directory
    bool pseudo = false;
    std::uint64_t dev = 0;  // the device of what is mounted there
  };

  // The mounts of this process's view of the host. Empty when the host does
  // not say; every directory then counts as part of its parent's system.
  static MountTable FromHost();

  // Builds a table from the text of a mountinfo file, looking up each mount
  // point's parent directory with `identify` (false: not found).
  using Identify = bool (*)(const std::string& path, FileIdentity* identity);
  static MountTable Parse(std::string_view mountinfo, Identify identify);

  // True when some mount point is an entry of the directory `directory`.
  // Asked for every subdirectory listed: most are answered by one bit.
  bool HasMountsIn(const FileIdentity& directory) const {
    return (parent_inodes_ & InodeBit(directory.ino)) != 0 && by_parent_.count(directory) != 0;
  }

  // The mount whose mount point is the entry `name` of `directory`, or null.
  const MountPoint* Find(const FileIdentity& directory, std::string_view name) const;

  // True when `dev` is mounted with a file system on which every directory
  // carries the device of its mount and lists itself as "." by its own
  // inode: there a directory reached by name from its parent, and not a
  // mount point, is on its parent's device. Others (a file system with
  // volumes of their own below one mount, an overlay) need the directory
  // asked.
  bool KeepsOneDevice(std::uint64_t dev) const;

  static bool IsPseudoFileSystem(std::string_view type);

 private:
  static std::uint64_t InodeBit(std::uint64_t ino) { return std::uint64_t{1} << (ino % 64); }

  std::unordered_map<FileIdentity, std::vector<MountPoint>, FileIdentityHash> by_parent_;
  std::uint64_t parent_inodes_ = 0;        // InodeBit of every key of `by_parent_`
  std::vector<std::uint64_t> one_device_;  // sorted
};

// Mounts made while the scan runs, which the table read at its start does
// not know. A directory whose device is not its parent's and that the table
// does not list as that mount point sends the scan to the host's table once
// more before it decides whether to enter; no other directory costs
// anything, and the table is parsed again only when its text has changed.
class LateMounts {
 public:
  using ReadText = std::function<std::string()>;  // the mountinfo text; empty when the host does not say

  LateMounts(ReadText read_text, MountTable::Identify identify)
      : read_text_(std::move(read_text)), identify_(identify) {}

  // Reads this process's own mountinfo and looks up directories on the host.
  static LateMounts OnHost();

  // True when the directory entered as `name` of the directory `parent`,
  // found to be on device `dev`, is the root of a kernel pseudo
  // file system that `known` does not list there: one mounted since `known`
  // was read.
  bool IsNewPseudoRoot(const MountTable& known, const FileIdentity& parent, std::string_view name, std::uint64_t dev);

 private:
  ReadText read_text_;
  MountTable::Identify identify_;
  std::string text_;  // the text `latest_` was parsed from
  MountTable latest_;
};

}  // namespace dirgauge
