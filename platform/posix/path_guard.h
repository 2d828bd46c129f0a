// The directories open in searches: the scan's current path. A directory
// already on it is not entered again: a tree moved under the scan (an
// ancestor renamed below one of its own descendants) would otherwise be
// scanned round and round.
//
// The scan asks for every directory it enters, and almost always the answer
// is no, so the path is kept in a flat table probed in a straight line from
// the slot its identity hashes to: at most half full, a question costs a
// multiplication and one or two slots of a table that stays in the cache.
// The table grows with the path and never shrinks, so it allocates only
// when the path is deeper than it ever was: its size stays linear in the
// depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/posix/read_ahead/system/identity.h"

namespace dirgauge {

class PathGuard {
 public:
  // False, and nothing changes, when `directory` is on the path already.
  // The allocator's std::bad_alloc comes through when the table must grow
  // and cannot.
  bool Enter(const FileIdentity& directory) {
    if (directory == kEmpty) return !std::exchange(holds_empty_key_, true);
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::size_t at = Home(directory);
    for (; slots_[at] != kEmpty; at = Next(at)) {
      if (slots_[at] == directory) return false;
    }
    slots_[at] = directory;
    ++count_;
    return true;
  }

  // `directory` entered, is no longer on the path.
  void Leave(const FileIdentity& directory) {
    if (directory == kEmpty) {
      holds_empty_key_ = false;
      return;
    }
    if (slots_.empty()) return;
    std::size_t at = Home(directory);
    for (; slots_[at] != directory; at = Next(at)) {
      if (slots_[at] == kEmpty) return;
    }
    --count_;
    // Moves back each later identity of the run that its home lets fill the
    // hole, so that no search stops short of one still in the table.
    for (std::size_t from = Next(at);; from = Next(from)) {
      if (slots_[from] == kEmpty) break;
      const std::size_t home = Home(slots_[from]);
      const bool stays = at <= from ? at < home && home <= from : at < home || home <= from;
      if (stays) continue;
      slots_[at] = slots_[from];
      at = from;
    }
    slots_[at] = kEmpty;
  }

 private:
  // Marks a free slot. An identity equal to it is kept aside.
  static constexpr FileIdentity kEmpty{~std::uint64_t{0}, ~std::uint64_t{0}};
  static constexpr std::size_t kFirstSlots = 64;

  std::size_t Home(const FileIdentity& directory) const {
    const std::uint64_t mixed = (directory.ino ^ (directory.dev * 0xC2B2AE3D27D4EB4FULL)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> shift_);
  }
  std::size_t Next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<FileIdentity> previous(slots_.empty() ? kFirstSlots : 2 * slots_.size(), kEmpty);
    previous.swap(slots_);
    shift_ = 64;
    for (std::size_t size = slots_.size(); size > 1; size /= 2) --shift_;
    for (const FileIdentity& directory : previous) {
      if (directory == kEmpty) continue;
      std::size_t at = Home(directory);
      while (slots_[at] != kEmpty) at = Next(at);
      slots_[at] = directory;
    }
  }

  std::vector<FileIdentity> slots_;  // a power of two of them, at most half taken
  std::size_t count_ = 0;
  unsigned shift_ = 64;  // Home keeps the top bits of the mixed identity
  bool holds_empty_key_ = false;
};

}  // namespace dirgauge
