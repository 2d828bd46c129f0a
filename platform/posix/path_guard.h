// The directories open in searches: the scan's current path. A directory
// already on it is not entered again: a tree moved under the scan (an
// ancestor renamed below one of its own descendants) would otherwise be
// scanned round and round.
#pragma once

#include <unordered_set>

#include "platform/posix/identity.h"

namespace dirgauge {

class PathGuard {
 public:
  // False, and nothing changes, when `directory` is on the path already.
  bool Enter(const FileIdentity& directory) { return on_path_.insert(directory).second; }
  void Leave(const FileIdentity& directory) { on_path_.erase(directory); }

 private:
  std::unordered_set<FileIdentity, FileIdentityHash> on_path_;
};

}  // namespace dirgauge
