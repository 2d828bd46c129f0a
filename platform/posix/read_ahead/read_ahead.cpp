#include "platform/posix/read_ahead/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/system/dir_reader.h"

namespace dirgauge {

namespace {

// The directories above the open directory `fd`, up to the host's root: a
// mount point that leads back to one of them would make the scan go round.
// Found through "..", "../.." and so on, so that it takes no descriptor.
Identities IdentitiesAbove(int fd) {
  Identities above;
  struct stat info {};
  if (fstat(fd, &info) != 0) return above;
  std::string up = "..";
  while (up.size() < PATH_MAX) {
    struct stat next {};
    if (fstatat(fd, up.c_str(), &next, 0) != 0 || (next.st_dev == info.st_dev && next.st_ino == info.st_ino)) break;
    above.push_back({next.st_dev, next.st_ino});
    info = next;
    up += "/..";
  }
  return above;
}

}  // namespace

ReadAhead::ReadAhead(const DirectoryReader& reader)
    : reader_(reader),
      descriptors_(DescriptorBudget::WorkersShareOfFreeDescriptors(), resting_),
      pool_(reader, ledger_, descriptors_, resting_, spares_, descriptors_.WorkersShare() > 0 ? WorkerCount() : 0) {}

ReadAhead::~ReadAhead() {
  pool_.Stop();
  while (!bases_.empty()) Release(bases_.back());
  while (Directory* dir = pool_.LeftOver()) DirectoryLedger::Unref(dir, scan_scratch_.pool);
  walk_.LetGo();
}

ReadAhead::Taken ReadAhead::TakeBase(int fd, const FileIdentity& identity) {
  try {
    pool_.Start();
    Directory* dir = scan_scratch_.pool.Make();
    if (dir == nullptr) {
      close(fd);
      return {nullptr, HostStatus::kOutOfMemory};
    }
    try {
      bases_.push_back(dir);
    } catch (const std::bad_alloc&) {
      scan_scratch_.pool.Free(dir);
      close(fd);
      return {nullptr, HostStatus::kOutOfMemory};
    }
    dir->identity = identity;
    dir->identity_known = true;
    dir->state.store(Directory::kTaken);
    const HostStatus status = ReadBase(dir, fd);
    return {status == HostStatus::kOk ? dir : nullptr, status};
  } catch (const std::bad_alloc&) {
    return {nullptr, HostStatus::kOutOfMemory};
  }
}

HostStatus ReadAhead::ReadBase(Directory* dir, int fd) {
  ledger_.AddDescriptor(dir, fd);
  // The scan's hold, until Release, comes before the workers see any child:
  // they may read them all and drop their holds before the scan goes on,
  // and a base without its descriptor leaves the scan nowhere to start from
  // once descriptors run out.
  dir->fd_holds.fetch_add(1);
  dir->above = IdentitiesAbove(fd);
  Identities ancestors = dir->above;
  ancestors.push_back(dir->identity);
  const ReadOutcome outcome = pool_.Read(fd, dir, ancestors, scan_scratch_);
  if (outcome.status != HostStatus::kOk) return outcome.status;
  dir->readable = outcome.read;
  EntriesToEnter(*dir, scan_scratch_.children);
  if (pool_.Starved()) walk_.TakeBase(dir, fd);
  return Publish(dir, fd);
}

ReadAhead::Taken ReadAhead::TakeChild(Directory* parent, std::size_t entry_index) {
  try {
    std::vector<Directory*>& children = parent->children;
    // Directories read ahead that the scan passed by are of no more use.
    while (parent->next_child < children.size() && children[parent->next_child]->entry_index < entry_index) {
      Cancel(children[parent->next_child]);
      children[parent->next_child++] = nullptr;
    }
    if (parent->next_child == children.size() || children[parent->next_child]->entry_index != entry_index) return {};
    Directory* dir = children[parent->next_child++];
    const HostStatus status = AwaitRead(dir);
    if (status != HostStatus::kOk) return {nullptr, status};
    return {HandToScan(dir), HostStatus::kOk};
  } catch (const std::bad_alloc&) {
    return {nullptr, HostStatus::kOutOfMemory};
  }
}

// The directory once it is read, by a worker or here and now: the scan
// waits only for a worker that is reading it.
HostStatus ReadAhead::AwaitRead(Directory* dir) {
  for (unsigned spins = 0;; ++spins) {
    const int state = dir->state.load(std::memory_order_acquire);
    if (state == Directory::kRead) return HostStatus::kOk;
    if (state == Directory::kQueued) {
      if (!DirectoryLedger::Claim(dir)) continue;
      return ReadHere(dir);
    }
    if (spins < kScanSpins) {
      SpinLock::Relax();
      continue;
    }
    dir->awaited.store(true);
    dir->state.wait(Directory::kReading);
  }
}

Directory* ReadAhead::HandToScan(Directory* dir) {
  PrefetchListing(dir);
  PrefetchNext(dir);
  if (dir->in_budget) pool_.CountTaken(*dir);
  dir->state.store(Directory::kTaken, std::memory_order_relaxed);
  if (pool_.HasWorkers()) {
    Promote(dir);
    pool_.CountForPace();
  }
  pool_.ResumeWhenHalfFree();
  return dir;
}

// The scan touches each directory a worker read first on lines that worker
// wrote. Asked for early, while the scan works on `dir`, the lines of the
// next one it takes come in meanwhile: the first subdirectory of `dir`, or,
// when it has none, its next sibling.
void ReadAhead::PrefetchNext(const Directory* dir) {
  const Directory* parent = dir->parent;
  const Directory* next = !dir->children.empty() ? dir->children.front()
                          : parent != nullptr && parent->next_child < parent->children.size()
                              ? parent->children[parent->next_child]
                              : nullptr;
  if (next == nullptr) return;
  for (std::size_t line = 0; line < sizeof(Directory); line += kCacheLine) {
    __builtin_prefetch(reinterpret_cast<const char*>(next) + line);
  }
}

// The head of the listing the scan is about to go through (its entries,
// then the names they point into), asked for now that the directory is the
// scan's: the scan walks it as soon as the caller starts its search.
void ReadAhead::PrefetchListing(const Directory* dir) {
  const Listing& listing = dir->listing;
  const char* entries = reinterpret_cast<const char*>(listing.entries.data());
  const std::size_t entry_bytes = std::min(listing.entries.size() * sizeof(ListedEntry), 2 * kCacheLine);
  for (std::size_t line = 0; line < entry_bytes; line += kCacheLine) __builtin_prefetch(entries + line);
  if (!listing.names.empty()) __builtin_prefetch(listing.names.data());
}

// The first subdirectories of the directory the scan just took are the
// next it will ask for. Those still unread may lie under work found later
// (readers finish out of order, so the stack is only nearly in the scan's
// order); they and what lies below them go ahead of all other work, budget
// or not: what the budget holds is then not what the scan needs next.
// Only the first few are looked at, each at the cost of a line a worker
// wrote: the later ones are far enough off for the work stack to serve.
void ReadAhead::Promote(Directory* dir) {
  constexpr std::size_t kPromoted = 8;
  Directory* promoted[kPromoted];
  std::size_t count = 0;
  const std::size_t first = std::min(dir->children.size(), kPromoted);
  for (std::size_t i = 0; i < first; ++i) __builtin_prefetch(dir->children[i]);  // the misses overlap
  for (std::size_t i = 0; i < first; ++i) {
    Directory* child = dir->children[i];
    if (child->kept_for_scan || child->state.load(std::memory_order_relaxed) != Directory::kQueued) continue;
    child->refs.fetch_add(1, std::memory_order_relaxed);
    child->promoted.store(true, std::memory_order_relaxed);
    promoted[count++] = child;
  }
  if (count == 0 || pool_.Promote(promoted, count)) return;
  for (std::size_t i = 0; i < count; ++i) DirectoryLedger::Unref(promoted[i], scan_scratch_.pool);
}

// The scan reads `dir` itself: nobody started it, or a worker gave it back.
HostStatus ReadAhead::ReadHere(Directory* dir) {
  Opened opened = OpenForScan(dir);
  if (opened.Status() != HostStatus::kOk) return opened.Status();
  ReadOutcome outcome = ReadOpened(dir, opened.fd);
  if (outcome.status == HostStatus::kOutOfDescriptors && !pool_.Starved()) {
    // The reader found no descriptor to read with: once read-ahead has let
    // go of all it holds, the scan tries once more on its own, through the
    // descriptor it opened, which leads to the directory wherever it has
    // been moved since.
    const int own = ledger_.TakeDescriptor(dir);
    Starve();
    opened = walk_.OpenInside(dir, own);
    if (opened.Status() != HostStatus::kOk) return opened.Status();
    outcome = ReadOpened(dir, opened.fd);
  }
  if (outcome.status != HostStatus::kOk) return outcome.status;
  pool_.CountReadByScan(*dir);
  dir->readable = outcome.read;
  EntriesToEnter(*dir, scan_scratch_.children);
  return Publish(dir, opened.fd);
}

ReadOutcome ReadAhead::ReadOpened(Directory* dir, int fd) {
  if (fd < 0) return {};
  ledger_.AddDescriptor(dir, fd);
  if (pool_.Starved()) dir->identity_known = Identify(fd, &dir->identity);
  const Identities ancestors = reader_.HasMountsIn(dir->identity) ? AncestorsOf(*dir) : Identities{};
  return pool_.Read(fd, dir, ancestors, scan_scratch_);
}

// Opens `dir` through its parent's descriptor, or, once descriptors ran out,
// through the working directory. Drops the hold on the parent either way.
Opened ReadAhead::OpenForScan(Directory* dir) {
  Directory* parent = dir->parent;
  if (!pool_.Starved()) {
    const int parent_fd = parent->fd.load(std::memory_order_acquire);
    if (parent_fd >= 0) {
      const Opened opened = OpenSubdirectory(parent_fd, dir->host_name.c_str());
      if (!opened.OutOfDescriptors()) {
        ledger_.DropHold(parent);
        return opened;
      }
    }
    Starve();
  }
  const Opened opened = walk_.OpenChild(dir);
  ledger_.DropHold(parent);
  return opened;
}

// What the scan read itself: its subdirectories go on top of the work
// stack, where workers find them first. An only child is the next
// directory the scan asks for, and nothing below it can be read ahead
// before it is: a worker woken for it would make the scan wait for the
// hand-over. The scan keeps it (Promote passes it by) and reads it itself,
// and a chain of them goes as fast as on one CPU.
HostStatus ReadAhead::Publish(Directory* dir, int fd) {
  const bool only_child = scan_scratch_.children.size() == 1;
  const bool share = pool_.HasWorkers() && !pool_.Starved() && !only_child;
  if (!DirectoryLedger::MakeChildren(dir, scan_scratch_.children, share ? 1 : 0, scan_scratch_.pool)) {
    return HostStatus::kOutOfMemory;
  }
  if (only_child) dir->children.front()->kept_for_scan = true;
  // Once starved, every directory lets go of its descriptor as soon as it is
  // read: the next one is reached through the working directory.
  if (fd >= 0 && (dir->children.empty() || pool_.Starved())) ledger_.CloseDescriptor(dir);
  if (!share || dir->children.empty() || pool_.Share(dir->children.data(), dir->children.size())) {
    return HostStatus::kOk;
  }
  // No memory for the work stack's entries: the scan reads them itself.
  for (Directory* child : dir->children) DirectoryLedger::Unref(child, scan_scratch_.pool);
  return HostStatus::kOk;
}

void ReadAhead::Release(Directory* dir) {
  Directory* parent = dir->parent;
  // It is the child the scan took last from its parent.
  if (parent != nullptr && parent->next_child > 0 && parent->children[parent->next_child - 1] == dir) {
    parent->children[parent->next_child - 1] = nullptr;
  }
  for (std::size_t i = dir->next_child; i < dir->children.size(); ++i) {
    if (dir->children[i] != nullptr) Cancel(dir->children[i]);
  }
  dir->children.clear();
  if (dir->scan_fd >= 0) {
    close(dir->scan_fd);
    dir->scan_fd = -1;
  }
  if (parent == nullptr) {
    bases_.erase(std::find(bases_.begin(), bases_.end(), dir));
    ledger_.DropHold(dir);
  }
  DirectoryLedger::Unref(dir, scan_scratch_.pool);
}

// `dir` and whatever was read ahead below it will not be taken. A directory
// a worker is reading goes when that worker sees it cancelled.
void ReadAhead::Cancel(Directory* dir) {
  std::vector<Directory*> pending{dir};
  while (!pending.empty()) {
    Directory* next = pending.back();
    pending.pop_back();
    int state = next->state.load(std::memory_order_acquire);
    while (state == Directory::kQueued || state == Directory::kReading) {
      if (next->state.compare_exchange_weak(state, Directory::kCancelled)) break;
    }
    if (state == Directory::kQueued) {
      ledger_.DropHold(next->parent);  // nobody will open it
    } else if (state == Directory::kRead) {
      if (next->in_budget) pool_.CountTaken(*next);
      next->state.store(Directory::kCancelled, std::memory_order_relaxed);
      for (Directory* child : next->children) pending.push_back(child);
      next->children.clear();
    }
    DirectoryLedger::Unref(next, scan_scratch_.pool);
  }
}

Opened ReadAhead::DescriptorOf(Directory* dir) {
  if (dir->scan_fd >= 0) return {dir->scan_fd, 0};
  try {
    const Opened opened = Reopen(dir);
    dir->scan_fd = opened.fd;
    return opened;
  } catch (const std::bad_alloc&) {
    return {-1, ENOMEM};
  }
}

// A new descriptor of `dir`, opened from its nearest ancestor that still
// has one, down the chain with one borrowed descriptor at a time.
Opened ReadAhead::Reopen(Directory* dir) {
  if (pool_.Starved()) return walk_.Reopen(dir);
  std::vector<Directory*> chain;  // `dir` and the ancestors without a descriptor
  Directory* open_one = dir;
  for (; open_one != nullptr && !ledger_.TryHold(open_one); open_one = open_one->parent) chain.push_back(open_one);
  if (open_one == nullptr) return {};
  Opened opened = OpenAgain(open_one->fd.load());
  ledger_.DropHold(open_one);
  for (auto it = chain.rbegin(); it != chain.rend() && opened.IsOpen(); ++it) {
    const Opened next = OpenSubdirectory(opened.fd, (*it)->host_name.c_str());
    close(opened.fd);
    opened = next;
    if (opened.IsOpen() && (*it)->identity_known && !IsDirectory(opened.fd, **it)) {
      close(opened.fd);
      return {};  // the name leads elsewhere now
    }
  }
  if (!opened.OutOfDescriptors()) return opened;
  Starve();
  return Reopen(dir);
}

// Out of descriptors: the workers stop for the rest of the run, and the walk
// with one descriptor takes over from what read-ahead holds.
void ReadAhead::Starve() {
  if (pool_.StopForStarving()) walk_.TakeOver(bases_);
}

}  // namespace dirgauge
