// The scan's side of reading ahead, and what both sides share: taking a
// directory read ahead (or reading it now), passing directories by, letting
// them go, and the reference and descriptor counts behind all of it.
#include "platform/posix/read_ahead/read_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/host_facts.h"
#include "platform/posix/read_ahead/system/out_of_descriptors.h"

namespace dirgauge {

namespace {

std::size_t DescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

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

ReadAhead::ReadAhead(const DirectoryReader& reader) : reader_(reader) {
  // Half of the process's free descriptors (at most 1024) for the workers,
  // the rest for the scan and everything else.
  const std::size_t in_use = OpenDescriptors();
  const std::size_t limit = DescriptorLimit() > in_use ? DescriptorLimit() - in_use : 0;
  worker_descriptors_ = limit / 2 > 16 ? std::min<std::size_t>(limit / 2 - 16, 1024) : 0;
  wanted_workers_ = worker_descriptors_ > 0 ? WorkerCount() : 0;
}

ReadAhead::~ReadAhead() {
  stopping_.store(true);
  wake_epoch_.fetch_add(1);
  wake_epoch_.notify_all();
  for (pthread_t worker : workers_) pthread_join(worker, nullptr);
  while (!bases_.empty()) Release(bases_.back());
  while (Directory* dir = work_.TakeNewest()) Unref(dir, scan_scratch_.pool);
  while (Directory* dir = promoted_.TakeNewest()) Unref(dir, scan_scratch_.pool);
  if (cwd_at_ != nullptr) Unref(cwd_at_, scan_scratch_.pool);
  if (home_ != nullptr) Unref(home_, scan_scratch_.pool);
}

Directory* ReadAhead::TakeBase(int fd, const FileIdentity& identity) {
  StartWorkers();
  Directory* dir = scan_scratch_.pool.Make();
  dir->identity = identity;
  dir->identity_known = true;
  dir->state.store(Directory::kTaken);
  bases_.push_back(dir);
  ReadBase(dir, fd);
  return dir;
}

void ReadAhead::ReadBase(Directory* dir, int fd) {
  AddDescriptor(dir, fd);
  // The scan's hold, until Release, comes before the workers see any child:
  // they may read them all and drop their holds before the scan goes on,
  // and a base without its descriptor leaves the scan nowhere to start from
  // once descriptors run out.
  dir->fd_holds.fetch_add(1);
  dir->above = IdentitiesAbove(fd);
  Identities ancestors = dir->above;
  ancestors.push_back(dir->identity);
  dir->readable = ReadOpen(fd, dir, ancestors, scan_scratch_);
  FindChildren(dir, scan_scratch_.children);
  if (starved_.load() && cwd_at_ == nullptr) SettleIn(dir, fd);
  PublishForScan(dir, fd);
}

Directory* ReadAhead::TakeChild(Directory* parent, std::size_t entry_index) {
  std::vector<Directory*>& children = parent->children;
  // Directories read ahead that the scan passed by are of no more use.
  while (parent->next_child < children.size() && children[parent->next_child]->entry_index < entry_index) {
    Cancel(children[parent->next_child]);
    children[parent->next_child++] = nullptr;
  }
  if (parent->next_child == children.size() || children[parent->next_child]->entry_index != entry_index) {
    return nullptr;
  }
  return HandToScan(AwaitRead(children[parent->next_child++]));
}

// The directory once it is read, by a worker or here and now: the scan
// waits only for a worker that is reading it.
Directory* ReadAhead::AwaitRead(Directory* dir) {
  for (unsigned spins = 0;; ++spins) {
    int state = dir->state.load(std::memory_order_acquire);
    if (state == Directory::kRead) return dir;
    if (state == Directory::kQueued) {
      if (!dir->state.compare_exchange_strong(state, Directory::kReading)) continue;
      ReadHere(dir);
      return dir;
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
  if (dir->in_budget) CountTaken(*dir);
  dir->state.store(Directory::kTaken, std::memory_order_relaxed);
  if (!workers_.empty()) Promote(dir);
  // Workers that spent the budget rest until the scan has used half of it,
  // so that it is not slowed by waking one of them for every directory.
  if (paused_.load(std::memory_order_relaxed) && buffered_.load(std::memory_order_relaxed) <= kBudget / 2) {
    paused_.store(false);
    WakeWorkers(workers_.size());
  }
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

// What the scan takes leaves the budget in batches: every worker adds to
// `buffered_` as it reads, and the scan subtracting on every directory would
// wait on that line each time. Workers that rest for the budget see it at once.
void ReadAhead::CountTaken(const Directory& dir) {
  taken_cost_ += BudgetCost(dir);
  if (taken_cost_ < kTakenBatch && !paused_.load(std::memory_order_relaxed)) return;
  buffered_.fetch_sub(taken_cost_, std::memory_order_relaxed);
  taken_cost_ = 0;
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
  if (count == 0) return;
  try {
    promoted_.PushFirstNewest(promoted, count);
  } catch (const std::bad_alloc&) {
    for (std::size_t i = 0; i < count; ++i) Unref(promoted[i], scan_scratch_.pool);
    return;
  }
  WakeWorkers(count);
}

// The scan reads `dir` itself: nobody started it, or a worker gave it back.
void ReadAhead::ReadHere(Directory* dir) {
  int fd = OpenForScan(dir);
  bool readable = false;
  try {
    readable = ReadOpened(dir, fd);
  } catch (const OutOfDescriptors&) {
    // The reader found no descriptor to read with: once read-ahead has let
    // go of all it holds, the scan tries once more on its own, through the
    // descriptor it opened, which leads to the directory wherever it has
    // been moved since.
    if (starved_.load()) throw;
    const int own = dir->fd.exchange(-1);
    open_descriptors_.fetch_sub(1);
    Starve();
    fd = OpenInside(dir, own);
    readable = ReadOpened(dir, fd);
  }
  dir->readable = readable;
  FindChildren(dir, scan_scratch_.children);
  PublishForScan(dir, fd);
}

bool ReadAhead::ReadOpened(Directory* dir, int fd) {
  if (fd < 0) return false;
  AddDescriptor(dir, fd);
  if (starved_.load()) dir->identity_known = Identify(fd, &dir->identity);
  const Identities ancestors = reader_.HasMountsIn(dir->identity) ? AncestorsOf(dir) : Identities{};
  return ReadOpen(fd, dir, ancestors, scan_scratch_);
}

// Opens `dir` through its parent's descriptor, or, once descriptors ran out,
// through the working directory. Drops the hold on the parent either way.
int ReadAhead::OpenForScan(Directory* dir) {
  Directory* parent = dir->parent;
  if (!starved_.load()) {
    const int parent_fd = parent->fd.load(std::memory_order_acquire);
    const int fd = parent_fd >= 0 ? OpenSubdirectory(parent_fd, dir->host_name.c_str()) : -1;
    if (fd >= 0 || (parent_fd >= 0 && !IsOutOfDescriptors(errno))) {
      DropFdHold(parent);
      return fd;
    }
    Starve();
  }
  const int fd = OpenThroughWorkingDirectory(dir);
  DropFdHold(parent);
  return fd;
}

int ReadAhead::OpenThroughWorkingDirectory(Directory* dir) {
  if (!MoveWorkingDirectoryTo(dir->parent)) return -1;
  const int fd = OpenSubdirectory(AT_FDCWD, dir->host_name.c_str());
  if (fd < 0 && IsOutOfDescriptors(errno)) throw OutOfDescriptors();
  return fd;
}

// What the scan read itself: its subdirectories go on top of the work
// stack, where workers find them first. An only child is the next
// directory the scan asks for, and nothing below it can be read ahead
// before it is: a worker woken for it would make the scan wait for the
// hand-over. The scan keeps it (Promote passes it by) and reads it itself,
// and a chain of them goes as fast as on one CPU.
void ReadAhead::PublishForScan(Directory* dir, int fd) {
  const bool only_child = scan_scratch_.children.size() == 1;
  const bool share = !workers_.empty() && !starved_.load() && !only_child;
  MakeChildren(dir, scan_scratch_.children, share ? 1 : 0, scan_scratch_.pool);
  if (only_child) dir->children.front()->kept_for_scan = true;
  // Once starved, every directory lets go of its descriptor as soon as it is
  // read: the next one is reached through the working directory.
  if (fd >= 0 && (dir->children.empty() || starved_.load())) CloseDescriptor(dir);
  if (!share || dir->children.empty()) return;
  work_.PushFirstNewest(dir->children.data(), dir->children.size());
  WakeWorkers(dir->children.size());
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
    DropFdHold(dir);
  }
  Unref(dir, scan_scratch_.pool);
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
      DropFdHold(next->parent);  // nobody will open it
    } else if (state == Directory::kRead) {
      if (next->in_budget) CountTaken(*next);
      next->state.store(Directory::kCancelled, std::memory_order_relaxed);
      for (Directory* child : next->children) pending.push_back(child);
      next->children.clear();
    }
    Unref(next, scan_scratch_.pool);
  }
}

int ReadAhead::DescriptorOf(Directory* dir) {
  if (dir->scan_fd < 0) dir->scan_fd = Reopen(dir);
  return dir->scan_fd;
}

// Whether `fd`, opened where `dir` should be, is `dir` indeed.
bool ReadAhead::SameIdentity(int fd, const Directory* dir) {
  FileIdentity identity;
  return Identify(fd, &identity) && identity == dir->identity;
}

// A new descriptor of `dir`, opened from its nearest ancestor that still
// has one, down the chain with one borrowed descriptor at a time.
int ReadAhead::Reopen(Directory* dir) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (starved_.load()) {
    if (!MoveWorkingDirectoryTo(dir)) return -1;
    const int fd = open(".", kFlags);
    if (fd < 0 && IsOutOfDescriptors(errno)) throw OutOfDescriptors();
    return fd;
  }
  std::vector<Directory*> chain;  // `dir` and the ancestors without a descriptor
  Directory* open_one = dir;
  for (; open_one != nullptr && !TryHold(open_one); open_one = open_one->parent) chain.push_back(open_one);
  if (open_one == nullptr) return -1;
  int fd = openat(open_one->fd.load(), ".", kFlags);
  DropFdHold(open_one);
  for (auto it = chain.rbegin(); it != chain.rend() && fd >= 0; ++it) {
    const int next = OpenSubdirectory(fd, (*it)->host_name.c_str());
    close(fd);
    fd = next;
    if (fd >= 0 && (*it)->identity_known && !SameIdentity(fd, *it)) {
      close(fd);  // the name leads elsewhere now
      return -1;
    }
  }
  if (fd < 0 && IsOutOfDescriptors(errno)) {
    Starve();
    return Reopen(dir);
  }
  return fd;
}

// Takes a hold on the descriptor of `dir` if it is still open; the caller
// drops it.
bool ReadAhead::TryHold(Directory* dir) {
  int holds = dir->fd_holds.load();
  while (holds > 0) {
    if (!dir->fd_holds.compare_exchange_weak(holds, holds + 1)) continue;
    if (dir->fd.load() >= 0) return true;
    DropFdHold(dir);
    return false;
  }
  return false;
}

// Both sides. Opens nothing: `fd` is the open directory `dir`.
bool ReadAhead::ReadOpen(int fd, Directory* dir, const Identities& ancestors, Scratch& scratch) {
  errno = 0;
  dir->listing.identity = dir->identity;
  const bool listed = reader_.List(fd, dir->listing, ancestors, scratch.buffer, scratch.to_stat);
  dir->identity = dir->listing.identity;
  if (!listed) {
    // A reader that needs a descriptor of its own may find none left.
    if (IsOutOfDescriptors(errno)) throw OutOfDescriptors();
    return false;
  }
  StatShared(fd, dir->listing, scratch.to_stat);
  reader_.Finish(fd, dir->listing, ancestors, scratch.to_stat);
  return true;
}

// The entries of `dir` that the scan will enter.
void ReadAhead::FindChildren(const Directory* dir, Indexes& children) const {
  children.clear();
  if (!dir->readable) return;
  const Listing& listing = dir->listing;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (DirectoryReader::ScanEnters(listing, listing.entries[i])) children.push_back(static_cast<std::uint32_t>(i));
  }
}

// Makes the directories below `dir` that the scan will enter, each holding
// `queue_refs` references for the queue entries about to name it. On
// failure none is made.
void ReadAhead::MakeChildren(Directory* dir, const Indexes& child_entries, int queue_refs, DirectoryPool& pool) {
  try {
    dir->children.reserve(child_entries.size());
    for (std::uint32_t index : child_entries) {
      const ListedEntry& entry = dir->listing.entries[index];
      Directory* child = pool.Make();
      try {
        dir->children.push_back(child);
      } catch (...) {
        pool.Free(child);
        throw;
      }
      child->parent = dir;
      child->host_name = dir->listing.HostName(entry);
      child->entry_index = index;
      child->depth = dir->depth + 1;
      child->identity = entry.identity;
      child->refs.store(1 + queue_refs, std::memory_order_relaxed);
    }
  } catch (...) {
    UnmakeChildren(dir, pool);
    throw;
  }
  const auto count = static_cast<int>(dir->children.size());
  dir->refs.fetch_add(count);
  dir->fd_holds.fetch_add(count);
}

// Frees children nobody else has seen.
void ReadAhead::UnmakeChildren(Directory* dir, DirectoryPool& pool) {
  for (Directory* child : dir->children) pool.Free(child);
  dir->children.clear();
}

Identities ReadAhead::AncestorsOf(const Directory* dir) const {
  Identities identities;
  const Directory* base = dir;
  for (const Directory* up = dir; up != nullptr; up = up->parent) {
    identities.push_back(up->identity);
    base = up;
  }
  identities.insert(identities.end(), base->above.begin(), base->above.end());
  return identities;
}

void ReadAhead::AddDescriptor(Directory* dir, int fd) {
  dir->fd.store(fd, std::memory_order_release);
  open_descriptors_.fetch_add(1);
}

void ReadAhead::DropFdHold(Directory* dir) {
  if (dir->fd_holds.fetch_sub(1, std::memory_order_acq_rel) == 1) CloseDescriptor(dir);
}

void ReadAhead::CloseDescriptor(Directory* dir) {
  const int fd = dir->fd.exchange(-1);
  if (fd < 0) return;
  close(fd);
  // Workers resting for want of descriptors may go on.
  if (open_descriptors_.fetch_sub(1) == worker_descriptors_) WakeWorkers(workers_.size());
}

void ReadAhead::Unref(Directory* dir, DirectoryPool& pool) {
  while (dir != nullptr && dir->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Directory* parent = dir->parent;
    if (dir->scan_fd >= 0) close(dir->scan_fd);
    pool.Free(dir);
    dir = parent;
  }
}

}  // namespace dirgauge
