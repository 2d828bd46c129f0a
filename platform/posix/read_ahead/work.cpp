// The workers' side of reading ahead: finding work in their own queue or in
// another's, reading a directory for the scan, giving back what they cannot
// read, resting when there is nothing to do, and sharing out the statx calls
// of large directories.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/read_ahead.h"
#include "platform/posix/read_ahead/system/address_room.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/host_facts.h"
#include "platform/posix/read_ahead/system/out_of_descriptors.h"

namespace dirgauge {

unsigned WorkerCount() {
  const unsigned cpus = UsableCpus();
  return cpus <= 1 ? 0 : std::min(cpus, kMaxWorkers);
}

unsigned AffordableWorkers(unsigned wanted) {
  if (wanted == 0 || !AddressSpaceLimited()) return wanted;
  const std::size_t room = AddressRoom(2 * kWorkerAddressCost * wanted);
  return static_cast<unsigned>(std::min<std::size_t>(wanted, room / 2 / kWorkerAddressCost));
}

struct ReadAhead::StatJob {
  int fd;
  Listing* listing;
  const std::uint32_t* indexes;
  std::size_t count;
  std::size_t chunks;
  std::atomic<std::size_t> next{0};
  std::atomic<int> helpers{0};  // workers running chunks of it
};

// Workers start with the first base, inside the run, so that a host that
// refuses threads or memory for them gets fewer workers or none.
void ReadAhead::StartWorkers() {
  if (wanted_workers_ == 0 || !workers_.empty()) return;
  wanted_workers_ = AffordableWorkers(wanted_workers_);
  if (wanted_workers_ == 0) return;
  try {
    workers_.reserve(wanted_workers_);
  } catch (const std::bad_alloc&) {
    return;
  }
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0) {
    for (unsigned i = 0; i < wanted_workers_; ++i) {
      pthread_t worker;
      if (pthread_create(&worker, &attr, RunWorker, this) != 0) break;
      workers_.push_back(worker);  // reserved: cannot throw
    }
  }
  pthread_attr_destroy(&attr);
}

void* ReadAhead::RunWorker(void* read_ahead) {
  static_cast<ReadAhead*>(read_ahead)->Work();
  return nullptr;
}

void ReadAhead::Work() {
  Scratch scratch{spares_};
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (HelpWithStats()) continue;
    Directory* dir = FindWork(scratch.pool);
    if (dir == nullptr) {
      Rest();
      continue;
    }
    ReadForScan(dir, scratch);
    busy_workers_.fetch_sub(1);
  }
}

// Work the scan promoted goes on while the budget is spent (what the budget
// holds is then not what the scan needs next), up to twice the budget.
bool ReadAhead::MayTakeWork(bool promoted) const {
  const bool within =
      promoted ? buffered_.load(std::memory_order_relaxed) < 2 * kBudget : !paused_.load(std::memory_order_relaxed);
  return within && !starved_.load(std::memory_order_relaxed) &&
         open_descriptors_.load(std::memory_order_relaxed) < worker_descriptors_;
}

// A directory to read, claimed, with the worker counted as busy; or null.
// What the scan promoted comes first; then the newest entry of the work
// stack, nearly the one the scan will ask for soonest of all that nobody
// reads yet.
Directory* ReadAhead::FindWork(DirectoryPool& pool) {
  if (buffered_.load(std::memory_order_relaxed) >= kBudget && !paused_.load(std::memory_order_relaxed)) {
    paused_.store(true);
  }
  const bool promoted = !promoted_.Empty();
  if (!MayTakeWork(promoted)) return nullptr;
  busy_workers_.fetch_add(1);
  if (starved_.load() || stopping_.load()) {
    busy_workers_.fetch_sub(1);
    return nullptr;
  }
  for (;;) {
    Directory* dir = promoted_.TakeNewest();
    if (dir == nullptr && MayTakeWork(false)) dir = work_.TakeNewest();
    if (dir == nullptr) {
      busy_workers_.fetch_sub(1);
      return nullptr;
    }
    int state = Directory::kQueued;
    if (dir->state.compare_exchange_strong(state, Directory::kReading)) return dir;
    Unref(dir, pool);  // the scan took it, or passed it by
  }
}

// Spins a while, then sleeps until new work or the end of the run.
void ReadAhead::Rest() {
  auto has_work = [this] {
    if (stopping_.load() || open_jobs_.load() > 0) return true;
    return (MayTakeWork(false) && !work_.Empty()) || (MayTakeWork(true) && !promoted_.Empty());
  };
  for (unsigned spin = 0; spin < kIdleSpins; ++spin) {
    if (has_work()) return;
    SpinLock::Relax();
  }
  sleepers_.fetch_add(1);
  const std::uint32_t epoch = wake_epoch_.load();
  if (!has_work()) wake_epoch_.wait(epoch);
  sleepers_.fetch_sub(1);
}

// Costs a system call only when a worker sleeps.
void ReadAhead::WakeWorkers(std::size_t pieces) {
  if (pieces == 0 || sleepers_.load() == 0) return;
  wake_epoch_.fetch_add(1);
  if (pieces == 1) {
    wake_epoch_.notify_one();
  } else {
    wake_epoch_.notify_all();
  }
}

// Reads the claimed `dir` and publishes it, or gives it back to the scan.
void ReadAhead::ReadForScan(Directory* dir, Scratch& scratch) {
  Directory* parent = dir->parent;
  const int parent_fd = parent->fd.load(std::memory_order_acquire);
  int fd = -1;
  try {
    const Identities ancestors = reader_.HasMountsIn(dir->identity) ? AncestorsOf(dir) : Identities{};
    fd = parent_fd >= 0 ? OpenSubdirectory(parent_fd, dir->host_name.c_str()) : -1;
    if (fd < 0 && (parent_fd < 0 || IsOutOfDescriptors(errno))) {
      GiveBack(dir, scratch.pool);  // not a directory that cannot be read: the scan reads it itself
      return;
    }
    if (fd >= 0) open_descriptors_.fetch_add(1);
    dir->readable = fd >= 0 && ReadOpen(fd, dir, ancestors, scratch);
    FindChildren(dir, scratch.children);
    // Once published, the scan may change the child list at any time: what
    // goes on the work stack is copied first.
    scratch.to_push.reserve(scratch.children.size());
    MakeChildren(dir, scratch.children, 1, scratch.pool);
    scratch.to_push.assign(dir->children.begin(), dir->children.end());
  } catch (const std::bad_alloc&) {
    Abandon(dir, fd, scratch.pool);
    GiveBack(dir, scratch.pool);
    return;
  } catch (const OutOfDescriptors&) {
    Abandon(dir, fd, scratch.pool);
    GiveBack(dir, scratch.pool);
    return;
  }
  if (fd >= 0 && dir->children.empty()) {
    close(fd);
    open_descriptors_.fetch_sub(1);
    fd = -1;
  }
  dir->fd.store(fd, std::memory_order_relaxed);
  dir->in_budget = true;
  buffered_.fetch_add(BudgetCost(*dir), std::memory_order_relaxed);
  int state = Directory::kReading;
  if (!dir->state.compare_exchange_strong(state, Directory::kRead)) {
    // The scan passed it by while it was read.
    buffered_.fetch_sub(BudgetCost(*dir), std::memory_order_relaxed);
    Abandon(dir, -1, scratch.pool);
    DropFdHold(parent);
    Unref(dir, scratch.pool);
    return;
  }
  if (dir->awaited.load()) dir->state.notify_all();
  DropFdHold(parent);
  // From here the scan may take, cancel and free any of these children but
  // for the references the work stack's entries hold.
  try {
    if (dir->promoted.load(std::memory_order_relaxed)) {
      for (Directory* child : scratch.to_push) child->promoted.store(true, std::memory_order_relaxed);
      promoted_.PushFirstNewest(scratch.to_push.data(), scratch.to_push.size());
    } else {
      work_.PushFirstNewest(scratch.to_push.data(), scratch.to_push.size());
    }
    WakeWorkers(scratch.to_push.size() - std::min<std::size_t>(scratch.to_push.size(), 1));
  } catch (const std::bad_alloc&) {
    for (Directory* child : scratch.to_push) Unref(child, scratch.pool);  // the scan reads them itself
  }
  scratch.to_push.clear();
  Unref(dir, scratch.pool);
}

// Undoes a read nobody has seen: its children, its descriptor (`fd`, or the
// one stored in `dir`).
void ReadAhead::Abandon(Directory* dir, int fd, DirectoryPool& pool) {
  const auto made = static_cast<int>(dir->children.size());
  dir->fd_holds.fetch_sub(made);
  dir->refs.fetch_sub(made);
  UnmakeChildren(dir, pool);
  if (fd >= 0) {
    close(fd);
    open_descriptors_.fetch_sub(1);
  }
  CloseDescriptor(dir);
}

// Under want of descriptors or memory: the scan will read `dir` itself.
void ReadAhead::GiveBack(Directory* dir, DirectoryPool& pool) {
  dir->listing.entries.clear();
  dir->listing.names.clear();
  dir->readable = false;
  int state = Directory::kReading;
  if (dir->state.compare_exchange_strong(state, Directory::kQueued)) {
    if (dir->awaited.load()) dir->state.notify_all();
  } else {
    DropFdHold(dir->parent);  // cancelled meanwhile: nobody will open it
  }
  Unref(dir, pool);
}

void ReadAhead::StatShared(int fd, Listing& listing, const Indexes& to_stat) {
  if (to_stat.size() <= kShareAbove || workers_.empty() || starved_.load()) {
    StatEntries(fd, listing, to_stat.data(), to_stat.data() + to_stat.size());
    return;
  }
  StatJob job{fd, &listing, to_stat.data(), to_stat.size(), (to_stat.size() + kChunk - 1) / kChunk};
  {
    std::lock_guard<SpinLock> hold(jobs_lock_);
    jobs_.push_back(&job);
  }
  open_jobs_.fetch_add(1);
  WakeWorkers(workers_.size());
  RunChunks(job);
  {
    std::lock_guard<SpinLock> hold(jobs_lock_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
  }
  open_jobs_.fetch_sub(1);
  while (job.helpers.load() > 0) SpinLock::Relax();
}

void ReadAhead::RunChunks(StatJob& job) {
  for (;;) {
    const std::size_t chunk = job.next.fetch_add(1);
    if (chunk >= job.chunks) return;
    const std::uint32_t* begin = job.indexes + chunk * kChunk;
    const std::uint32_t* end = job.indexes + std::min(job.count, (chunk + 1) * kChunk);
    StatEntries(job.fd, *job.listing, begin, end);
  }
}

// Runs chunks of a large directory somebody is reading; false when none
// needs help.
bool ReadAhead::HelpWithStats() {
  if (open_jobs_.load(std::memory_order_relaxed) == 0) return false;
  StatJob* job = nullptr;
  {
    std::lock_guard<SpinLock> hold(jobs_lock_);
    for (StatJob* open_job : jobs_) {
      if (open_job->next.load() < open_job->chunks) {
        job = open_job;
        job->helpers.fetch_add(1);
        break;
      }
    }
  }
  if (job == nullptr) return false;
  RunChunks(*job);
  job->helpers.fetch_sub(1);
  return true;
}

}  // namespace dirgauge
