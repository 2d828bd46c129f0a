// One directory as the read-ahead holds it: read by a worker or by the
// scan, handed to the scan, and freed by whoever drops its last reference
// (directory_ledger.h gives the rules every thread keeps).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/listing.h"

namespace dirgauge {

// Lines of the processor's cache: what one thread writes for every
// directory is kept off the lines another thread reads for every directory.
inline constexpr std::size_t kCacheLine = 64;

struct alignas(kCacheLine) Directory {
  enum State : int { kQueued, kReading, kRead, kTaken, kCancelled };

  // What the scan reads when it takes the directory and lets it go, on one
  // line: the first it misses on a directory a worker read.
  std::atomic<int> state{kQueued};
  std::atomic<int> refs{1};
  std::atomic<bool> awaited{false};   // the scan sleeps on `state`
  std::atomic<bool> promoted{false};  // the scan will ask for it (or its parent) next: see Promote
  bool identity_known = false;        // `identity` comes from the directory itself
  bool in_budget = false;             // a worker read it: it counts against the budget
  bool readable = false;              // written by the reader before kRead
  bool kept_for_scan = false;         // an only child no queue holds: see ReadAhead::Publish
  bool out_of_reach = false;          // the starved scan cannot enter it, or looked for it in vain
  Directory* parent = nullptr;        // null for a base directory
  std::size_t entry_index = 0;        // its entry in the parent's listing
  std::vector<Directory*> children;   // directories the scan will enter, in listing order
  std::size_t next_child = 0;         // first child the scan has not asked for

  // The descriptor, on a line of its own: the readers of its children drop
  // their holds on it while the scan takes and lets go of its siblings.
  alignas(kCacheLine) std::atomic<int> fd{-1};
  std::atomic<int> fd_holds{0};
  int scan_fd = -1;  // reopened for the scan by ReadAhead::DescriptorOf

  // Fixed once the directory exists.
  std::string host_name;  // its name in the parent
  std::size_t depth = 0;  // levels below its base
  FileIdentity identity;  // from the parent's listing, or from the directory once opened
  Identities above;       // a base's directories up to the root

  // Written by the reader before kRead, then by the scan alone.
  Listing listing;
};

// The entries of `dir`'s listing that the scan will enter, by index.
void EntriesToEnter(const Directory& dir, std::vector<std::uint32_t>& entries);

// `dir` and the directories above it, up to the host's root.
Identities AncestorsOf(const Directory& dir);

// Whether `fd`, opened where `dir` should be, is `dir` indeed.
bool IsDirectory(int fd, const Directory& dir);

}  // namespace dirgauge
