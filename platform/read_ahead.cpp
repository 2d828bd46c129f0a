#include "platform/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>

#include "platform/dir_reader.h"

namespace dirgauge {

namespace {

// Entries read ahead and not yet taken by the scan: enough to keep every
// worker busy, small enough to cost a few megabytes.
constexpr std::size_t kEntryBudget = std::size_t{64} * 1024;
constexpr unsigned kMaxWorkers = 64;

// A directory with more entries to stat than this shares them out among
// idle workers in chunks, so that the scan does not wait on one thread
// working through a directory of thousands of files.
constexpr std::size_t kShareAbove = 256;
constexpr std::size_t kChunk = 64;

unsigned WorkerCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  const int count = CPU_COUNT(&cpus);
  return count <= 1 ? 0 : std::min(static_cast<unsigned>(count), kMaxWorkers);
}

// Descriptors the process holds already (inherited ones among them).
std::size_t DescriptorsInUse() {
  std::size_t count = 0;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (readdir(fds) != nullptr) ++count;
    closedir(fds);
  }
  return count > 3 ? count - 3 : 0;  // ".", ".." and the one reading them
}

std::size_t DescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

struct ReadAhead::StatJob {
  int fd;
  Listing* listing;
  const std::uint32_t* indexes;
  std::size_t count;
  std::size_t chunks;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  int helpers = 0;  // guarded by the lock
};

namespace {

// The directories above the open directory `fd`, up to the host's root: a
// mount point that leads back to one of them would make the scan go round.
ReadAhead::Identities IdentitiesAbove(int fd) {
  ReadAhead::Identities above;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  if (!Identify(fd, &dev, &ino)) return above;
  int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (up >= 0) {
    std::uint64_t up_dev = 0;
    std::uint64_t up_ino = 0;
    if (!Identify(up, &up_dev, &up_ino) || (up_dev == dev && up_ino == ino)) break;
    above.emplace_back(up_dev, up_ino);
    dev = up_dev;
    ino = up_ino;
    const int next = openat(up, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(up);
    up = next;
  }
  if (up >= 0) close(up);
  return above;
}

}  // namespace

ReadAhead::ReadAhead(Reader reader, WillEnter will_enter, HasMounts has_mounts)
    : reader_(std::move(reader)), will_enter_(std::move(will_enter)), has_mounts_(std::move(has_mounts)) {
  // Half of the process's descriptors for the workers, a quarter (at most
  // 64) for the scan's own directories, the rest for everything else.
  const std::size_t in_use = DescriptorsInUse();
  const std::size_t limit = DescriptorLimit() > in_use ? DescriptorLimit() - in_use : 0;
  worker_descriptors_ = limit / 2 > 16 ? std::min<std::size_t>(limit / 2 - 16, 1024) : 0;
  scan_descriptors_ = std::clamp<std::size_t>(limit / 4, 4, 64);
  const unsigned workers = worker_descriptors_ > 0 ? WorkerCount() : 0;
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  while (!taken_.empty()) Release(taken_.back());
  for (Directory* dir : queue_) {
    if (dir->dead) delete dir;
  }
  for (Directory* dir : released_) delete dir;
  for (Directory* dir : spare_) delete dir;
}

// Under the lock. Directories are made by workers and freed by the scan;
// recycling them keeps the two from meeting in the allocator for every
// directory, and keeps the storage of their listings for the next ones.
Directory* ReadAhead::NewDirectory() {
  if (spare_.empty()) return new Directory;
  Directory* dir = spare_.back();
  spare_.pop_back();
  return dir;
}

void ReadAhead::Recycle(Directory* dir) {
  constexpr std::size_t kMaxSpare = 512;
  constexpr std::size_t kMaxKeptEntries = 64;
  if (spare_.size() >= kMaxSpare || dir->listing.entries.capacity() > kMaxKeptEntries) {
    delete dir;
    return;
  }
  dir->Reset();
  spare_.push_back(dir);
}

void Directory::Reset() {
  parent = nullptr;
  host_name.clear();
  entry_index = 0;
  dev = 0;
  ino = 0;
  state.store(State::kQueued);
  reader_only = cancelled = released = dead = identity_known = false;
  above.clear();
  in_queue.store(false);
  pins.store(0);
  fd.store(-1);
  unopened = 0;
  readable = false;
  listing.entries.clear();
  listing.names.clear();
  listing.dev = listing.ino = 0;
  listing.is_host_root = false;
  children.clear();
  next_child = 0;
}

Directory* ReadAhead::TakeBase(int fd, std::uint64_t dev, std::uint64_t ino) {
  std::unique_lock<std::mutex> hold(lock_);
  Directory* dir = NewDirectory();
  hold.unlock();
  dir->dev = dev;
  dir->ino = ino;
  dir->state = Directory::State::kTaken;
  dir->above = IdentitiesAbove(fd);
  Identities ancestors = dir->above;
  ancestors.emplace_back(dev, ino);
  dir->readable = ReadOpen(fd, dir, ancestors, scan_buffer_, scan_to_stat_);
  FindChildren(dir, scan_children_);
  hold.lock();
  taken_.push_back(dir);
  Publish(dir, fd, scan_children_);
  return dir;
}

Directory* ReadAhead::TakeChild(Directory* parent, std::size_t entry_index) {
  // The common case needs no lock: only the scan changes a child list once
  // it is published, and a directory read ahead is complete.
  if (parent->next_child < parent->children.size()) {
    Directory* dir = parent->children[parent->next_child];
    if (dir->entry_index == entry_index && dir->state.load() == Directory::State::kRead) {
      ++parent->next_child;
      return Took(dir);
    }
  }
  std::unique_lock<std::mutex> hold(lock_);
  // Directories read ahead that the scan passed by are of no more use.
  while (parent->next_child < parent->children.size() &&
         parent->children[parent->next_child]->entry_index < entry_index) {
    ForgetChild(parent->children[parent->next_child]);
    parent->children[parent->next_child++] = nullptr;
  }
  if (parent->next_child == parent->children.size() ||
      parent->children[parent->next_child]->entry_index != entry_index) {
    return nullptr;
  }
  // From now on the scan owns it; Release removes it from its parent.
  Directory* dir = parent->children[parent->next_child++];
  if (dir->state == Directory::State::kQueued) {
    dir->state = Directory::State::kReading;
    const int parent_fd = Reopen(parent);
    const auto ancestors = has_mounts_(dir->dev, dir->ino) ? AncestorsOf(dir) : Identities{};
    hold.unlock();
    int fd = Read(dir, parent_fd, ancestors, scan_buffer_, scan_to_stat_, scan_children_);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      hold.lock();
      GiveUpDescriptors();
      hold.unlock();
      fd = Read(dir, parent_fd, ancestors, scan_buffer_, scan_to_stat_, scan_children_);
    }
    hold.lock();
    ChildOpened(parent);
    Publish(dir, fd, scan_children_);
  }
  awaited_ = dir;
  read_done_.wait(hold, [dir] { return dir->state == Directory::State::kRead; });
  awaited_ = nullptr;
  hold.unlock();
  return Took(dir);
}

// The scan takes `dir`, which is read.
Directory* ReadAhead::Took(Directory* dir) {
  buffered_entries_ -= dir->listing.entries.size();
  dir->state = Directory::State::kTaken;
  taken_.push_back(dir);
  if (taken_.size() > scan_descriptors_ + 1) {
    std::lock_guard<std::mutex> hold(lock_);
    LimitScanDescriptors();
  }
  // Workers that filled the budget rest until the scan has used half of it,
  // so that it is not slowed by waking one of them for every directory.
  if (paused_ && buffered_entries_ <= kEntryBudget / 2) {
    std::lock_guard<std::mutex> hold(lock_);
    paused_ = false;
    WakeWorkers(workers_.size());
  }
  return dir;
}

// Opens and reads `dir` through its parent's descriptor, and makes the
// directories below it that the scan will enter. Called without the lock;
// the parent's descriptor stays open meanwhile (the child counts as
// unopened, and a worker pins the parent). Returns the directory's
// descriptor, or -1.
int ReadAhead::Read(Directory* dir, int parent_fd, const Identities& ancestors, std::vector<char>& buffer,
                    Indexes& to_stat, Indexes& children) {
  const int fd = parent_fd >= 0 ? OpenSubdirectory(parent_fd, dir->host_name.c_str()) : -1;
  dir->readable = fd >= 0 && ReadOpen(fd, dir, ancestors, buffer, to_stat);
  FindChildren(dir, children);
  return fd;
}

bool ReadAhead::ReadOpen(int fd, Directory* dir, const Identities& ancestors, std::vector<char>& buffer,
                         Indexes& to_stat) {
  if (!reader_.list(fd, *dir, ancestors, buffer, to_stat)) return false;
  StatShared(fd, dir->listing, to_stat);
  reader_.finish(fd, *dir, ancestors, to_stat);
  return true;
}

void ReadAhead::StatShared(int fd, Listing& listing, const Indexes& to_stat) {
  if (to_stat.size() <= kShareAbove || workers_.empty()) {
    StatEntries(fd, listing, to_stat.data(), to_stat.data() + to_stat.size());
    return;
  }
  StatJob job{fd, &listing, to_stat.data(), to_stat.size(), (to_stat.size() + kChunk - 1) / kChunk};
  {
    std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(&job);
  }
  work_ready_.notify_all();
  RunChunks(job);
  std::unique_lock<std::mutex> hold(lock_);
  job_done_.wait(hold, [&job] { return job.finished.load() == job.chunks && job.helpers == 0; });
  jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
}

void ReadAhead::RunChunks(StatJob& job) {
  for (;;) {
    const std::size_t chunk = job.next.fetch_add(1);
    if (chunk >= job.chunks) return;
    const std::uint32_t* begin = job.indexes + chunk * kChunk;
    const std::uint32_t* end = job.indexes + std::min(job.count, (chunk + 1) * kChunk);
    StatEntries(job.fd, *job.listing, begin, end);
    job.finished.fetch_add(1);
  }
}

// Under the lock: a large directory with chunks nobody has taken yet.
ReadAhead::StatJob* ReadAhead::JobToHelp() {
  for (StatJob* job : jobs_) {
    if (job->next.load() < job->chunks) return job;
  }
  return nullptr;
}

// The entries of `dir` that the scan will enter.
void ReadAhead::FindChildren(const Directory* dir, Indexes& children) const {
  children.clear();
  if (!dir->readable) return;
  const Listing& listing = dir->listing;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    if (will_enter_(listing, listing.entries[i])) children.push_back(static_cast<std::uint32_t>(i));
  }
}

// Under the lock: `dir` has been read; its subdirectories go on the stack of
// work, the first on top, so that workers follow the scan's own order.
void ReadAhead::Publish(Directory* dir, int fd, const Indexes& child_entries) {
  if (fd >= 0) {
    dir->fd = fd;
    ++open_descriptors_;
  }
  for (std::uint32_t index : child_entries) {
    const ListedEntry& entry = dir->listing.entries[index];
    Directory* child = NewDirectory();
    child->host_name = dir->listing.HostName(entry);
    child->entry_index = index;
    child->dev = entry.dev;
    child->ino = entry.ino;
    dir->children.push_back(child);
  }
  for (auto it = dir->children.rbegin(); it != dir->children.rend(); ++it) {
    Directory* child = *it;
    child->parent = dir;
    child->reader_only = dir->fd < 0 || workers_.empty();
    if (child->reader_only) continue;
    child->in_queue = true;
    queue_.push_back(child);
  }
  dir->unopened = dir->children.size();
  const bool taken = dir->state == Directory::State::kTaken;
  if (!taken) {
    dir->state = Directory::State::kRead;
    buffered_entries_ += dir->listing.entries.size();
  }
  // A directory with nothing left to open needs no descriptor, unless it is
  // the scan's, which keeps its own as the way back to its parent.
  if (dir->unopened == 0 && !taken) CloseDescriptor(dir);
  WakeWorkers(dir->children.size());
  if (awaited_ == dir) read_done_.notify_one();
}

void ReadAhead::Work() {
  std::vector<char> buffer;
  Indexes to_stat;
  Indexes children;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    Directory* dir = nullptr;
    StatJob* job = nullptr;
    work_ready_.wait(hold, [&] {
      return stopping_ || (job = JobToHelp()) != nullptr || (dir = PickWork()) != nullptr;
    });
    if (stopping_) return;
    if (job != nullptr) {
      ++job->helpers;
      hold.unlock();
      RunChunks(*job);
      hold.lock();
      --job->helpers;
      job_done_.notify_all();
      continue;
    }
    Directory* parent = dir->parent;
    ++parent->pins;
    const int parent_fd = parent->fd;
    const auto ancestors = has_mounts_(dir->dev, dir->ino) ? AncestorsOf(dir) : Identities{};
    hold.unlock();
    const int fd = Read(dir, parent_fd, ancestors, buffer, to_stat, children);
    const bool out_of_descriptors = fd < 0 && (errno == EMFILE || errno == ENFILE);
    hold.lock();
    --parent->pins;
    if (out_of_descriptors && !dir->cancelled) {
      // Not a directory that cannot be read: the scan reads it itself.
      dir->state = Directory::State::kQueued;
      dir->reader_only = true;
      if (parent->released && parent->pins == 0) Forget(parent);
      if (awaited_ == dir) read_done_.notify_one();
      continue;
    }
    ChildOpened(parent);
    if (parent->released && parent->pins == 0) Forget(parent);
    if (dir->cancelled) {
      if (fd >= 0) close(fd);
      Forget(dir);
    } else {
      Publish(dir, fd, children);
    }
  }
}

// Under the lock: the directory the scan will ask for soonest, if the
// budgets allow reading it now.
Directory* ReadAhead::PickWork() {
  if (buffered_entries_ >= kEntryBudget) paused_ = true;
  if (paused_ || open_descriptors_ >= worker_descriptors_) return nullptr;
  while (!queue_.empty()) {
    Directory* dir = queue_.back();
    queue_.pop_back();
    dir->in_queue = false;
    if (dir->dead) {
      Recycle(dir);
      continue;
    }
    if (dir->state != Directory::State::kQueued) continue;  // the scan took it
    if (dir->parent->fd < 0) {
      dir->reader_only = true;  // the scan will reopen the parent itself
      continue;
    }
    dir->state = Directory::State::kReading;
    return dir;
  }
  return nullptr;
}

void ReadAhead::Release(Directory* dir) {
  // The scan lets go in the order opposite to taking.
  taken_.erase(std::find(taken_.rbegin(), taken_.rend(), dir).base() - 1);
  evict_from_ = std::min(evict_from_, taken_.size());
  Directory* parent = dir->parent;
  // It is the child the scan took last from its parent.
  if (parent != nullptr && parent->next_child > 0 && parent->children[parent->next_child - 1] == dir) {
    parent->children[parent->next_child - 1] = nullptr;
  }
  if (ReleaseQuietly(dir)) return;
  std::unique_lock<std::mutex> hold(lock_);
  // Coming back up through directories that gave up their descriptors: ".."
  // from here is the cheapest way back.
  if (parent != nullptr && parent->fd < 0 && dir->fd >= 0 && parent->unopened > 0) {
    const int fd = OpenSubdirectory(dir->fd, "..");
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    if (fd >= 0 && Identify(fd, &dev, &ino) && dev == parent->dev && ino == parent->ino) {
      parent->fd = fd;
      ++open_descriptors_;
      evict_from_ = std::min(evict_from_, taken_.size() - 1);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  Forget(dir);
  WakeWorkers(1);
}

// Under the lock: one waiting worker per piece of new work is enough; waking
// them all for a single directory costs more than it reads.
void ReadAhead::WakeWorkers(std::size_t pieces) {
  // A worker woken while the budget keeps it resting only costs the waker a
  // system call and the lock a visitor.
  if (queue_.empty() || paused_) return;
  if (pieces >= workers_.size()) {
    work_ready_.notify_all();
    return;
  }
  for (std::size_t i = 0; i < pieces; ++i) work_ready_.notify_one();
}

// Most directories the scan lets go of have no descriptor and no children
// left, so no worker can reach them: they go back without the lock, in
// batches.
bool ReadAhead::ReleaseQuietly(Directory* dir) {
  constexpr std::size_t kBatch = 256;
  if (dir->fd >= 0 || dir->pins > 0 || dir->in_queue || dir->next_child < dir->children.size() ||
      dir->parent == nullptr) {
    return false;
  }
  released_.push_back(dir);
  if (released_.size() < kBatch) return true;
  std::lock_guard<std::mutex> hold(lock_);
  for (Directory* done : released_) Recycle(done);
  released_.clear();
  return true;
}

// Under the lock: frees `dir` and whatever was read ahead below it. A
// directory a worker is still reading, or whose descriptor a worker still
// uses, goes when that worker is done with it.
void ReadAhead::Forget(Directory* dir) {
  for (Directory* child : dir->children) {
    if (child != nullptr) ForgetChild(child);
  }
  dir->children.clear();
  if (dir->pins > 0) {
    dir->released = true;
    return;
  }
  CloseDescriptor(dir);
  if (dir->in_queue) {
    dir->dead = true;
    return;
  }
  Recycle(dir);
}

// Under the lock: a child that the scan has not taken.
void ReadAhead::ForgetChild(Directory* child) {
  if (child->state == Directory::State::kQueued) {
    Forget(child);
  } else if (child->state == Directory::State::kReading) {
    child->cancelled = true;
    child->parent = nullptr;
  } else {
    buffered_entries_ -= child->listing.entries.size();
    Forget(child);
  }
}

void ReadAhead::CloseDescriptor(Directory* dir) {
  if (dir->fd < 0) return;
  close(dir->fd);
  dir->fd = -1;
  --open_descriptors_;
}

// Under the lock: one more subdirectory of `parent` has been opened (or
// could not be).
void ReadAhead::ChildOpened(Directory* parent) {
  if (parent == nullptr || parent->unopened == 0) return;
  if (--parent->unopened == 0 && parent->state != Directory::State::kTaken && parent->pins == 0) {
    CloseDescriptor(parent);
    WakeWorkers(1);
  }
}

// Under the lock: out of descriptors, the scan keeps only those of its base,
// of its innermost directory and of directories workers are using.
void ReadAhead::GiveUpDescriptors() {
  for (std::size_t i = 1; i + 1 < taken_.size(); ++i) {
    Directory* dir = taken_[i];
    if (dir->fd < 0 || dir->pins > 0) continue;
    Identify(dir->fd, &dir->dev, &dir->ino);
    dir->identity_known = true;
    CloseDescriptor(dir);
  }
}

// Under the lock: deep in a tree, only the innermost of the scan's
// directories keep their descriptors; the outer ones record who they are, so
// that they can be reopened and checked when the scan comes back to them.
// The base keeps its descriptor (it may have no other way back), and so does
// the innermost directory, the scan's way back to its parent.
void ReadAhead::LimitScanDescriptors() {
  if (taken_.size() <= scan_descriptors_ + 1) return;
  const std::size_t keep_from = taken_.size() - scan_descriptors_;
  for (evict_from_ = std::max<std::size_t>(evict_from_, 1); evict_from_ < keep_from; ++evict_from_) {
    Directory* dir = taken_[evict_from_];
    if (dir->fd < 0 || dir->pins > 0) continue;
    Identify(dir->fd, &dir->dev, &dir->ino);
    dir->identity_known = true;
    CloseDescriptor(dir);
  }
}

ReadAhead::Identities ReadAhead::AncestorsOf(const Directory* dir) const {
  Identities identities;
  const Directory* base = dir;
  for (const Directory* up = dir; up != nullptr; up = up->parent) {
    identities.emplace_back(up->dev, up->ino);
    base = up;
  }
  identities.insert(identities.end(), base->above.begin(), base->above.end());
  return identities;
}

int ReadAhead::DescriptorOf(Directory* dir) {
  std::lock_guard<std::mutex> hold(lock_);
  return Reopen(dir);
}

// Under the lock: reopens `dir` from its nearest ancestor that still has a
// descriptor.
int ReadAhead::Reopen(Directory* dir) {
  std::vector<Directory*> chain;  // `dir` and the ancestors without a descriptor
  Directory* open = dir;
  for (; open != nullptr && open->fd < 0; open = open->parent) chain.push_back(open);
  if (open == nullptr) return -1;
  if (chain.empty()) return dir->fd;
  // Down the chain with one borrowed descriptor at a time: keeping each one
  // would cost as many descriptors as the tree is deep.
  int fd = open->fd;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const int next = OpenSubdirectory(fd, (*it)->host_name.c_str());
    if (fd != open->fd) close(fd);
    if (next < 0) return -1;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    if ((*it)->identity_known && (!Identify(next, &dev, &ino) || dev != (*it)->dev || ino != (*it)->ino)) {
      close(next);  // the name leads elsewhere now
      return -1;
    }
    fd = next;
  }
  dir->fd = fd;
  ++open_descriptors_;
  RescanFrom(dir);
  return fd;
}

// Under the lock: a taken directory got its descriptor back, so eviction
// must look at it again.
void ReadAhead::RescanFrom(const Directory* dir) {
  if (dir->state != Directory::State::kTaken) return;
  for (std::size_t i = std::min(evict_from_, taken_.size()); i > 0; --i) {
    if (taken_[i - 1] == dir) {
      evict_from_ = i - 1;
      return;
    }
  }
}

}  // namespace dirgauge
