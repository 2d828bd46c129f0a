#include "platform/posix/read_ahead/worker_pool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>

#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/system/address_room.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/host_facts.h"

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

struct WorkerPool::StatJob {
  int fd;
  Listing* listing;
  const std::uint32_t* indexes;
  std::size_t count;
  std::size_t chunks;
  std::atomic<std::size_t> next{0};
  std::atomic<int> helpers{0};  // workers running chunks of it
};

WorkerPool::WorkerPool(const DirectoryReader& reader, DirectoryLedger& ledger, DescriptorBudget& descriptors,
                       RestingWorkers& resting, SpareBatches& spares, unsigned wanted)
    : reader_(reader),
      ledger_(ledger),
      descriptors_(descriptors),
      resting_(resting),
      spares_(spares),
      wanted_(wanted) {}

// Workers start with the first base, inside the run, so that a host that
// refuses threads or memory for them gets fewer workers or none.
void WorkerPool::Start() {
  if (wanted_ == 0 || !workers_.empty()) return;
  wanted_ = AffordableWorkers(wanted_);
  if (wanted_ == 0) return;
  try {
    workers_.reserve(wanted_);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Set before any worker looks at it.
  paced_.store(WorkerPace(wanted_).Allowed());
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0) {
    for (unsigned i = 0; i < wanted_; ++i) {
      pthread_t worker;
      if (pthread_create(&worker, &attr, RunWorker, this) != 0) break;
      workers_.push_back(worker);  // reserved: takes no memory
    }
  }
  pthread_attr_destroy(&attr);
  pace_ = WorkerPace(static_cast<unsigned>(workers_.size()));
  SetPace(pace_.Allowed());
  window_start_ = std::chrono::steady_clock::now();
}

void WorkerPool::Stop() {
  stopping_.store(true);
  resting_.WakeForTheEnd();
  for (pthread_t worker : workers_) pthread_join(worker, nullptr);
  workers_.clear();
}

bool WorkerPool::StopForStarving() {
  if (starved_.exchange(true)) return false;
  // Workers finish what they hold and take nothing more.
  while (busy_workers_.load() > 0) std::this_thread::yield();
  return true;
}

bool WorkerPool::Share(Directory* const* dirs, std::size_t count) {
  if (!work_.PushFirstNewest(dirs, count)) return false;
  resting_.Wake(count);
  return true;
}

bool WorkerPool::Promote(Directory* const* dirs, std::size_t count) {
  if (!promoted_.PushFirstNewest(dirs, count)) return false;
  resting_.Wake(count);
  return true;
}

Directory* WorkerPool::LeftOver() {
  Directory* dir = work_.TakeNewest();
  return dir != nullptr ? dir : promoted_.TakeNewest();
}

// What the scan takes leaves the budget in batches: every worker adds to
// `buffered_` as it reads, and the scan subtracting on every directory would
// wait on that line each time. Workers that rest for the budget see it at once.
void WorkerPool::CountTaken(const Directory& dir) {
  taken_cost_ += BudgetCost(dir);
  if (taken_cost_ < kTakenBatch && !paused_.load(std::memory_order_relaxed)) return;
  buffered_.fetch_sub(taken_cost_, std::memory_order_relaxed);
  taken_cost_ = 0;
}

// Workers that spent the budget rest until the scan has used half of it, so
// that it is not slowed by waking one of them for every directory.
void WorkerPool::ResumeWhenHalfFree() {
  if (paused_.load(std::memory_order_relaxed) && buffered_.load(std::memory_order_relaxed) <= kBudget / 2) {
    paused_.store(false);
    resting_.Wake(workers_.size());
  }
}

// What the pace measures is how fast directories are read, by the workers
// and by the scan, not how fast the scan takes them: what was read ahead
// before a change would hide it for a while. The window closes once it is
// long enough for its rate to mean something; the clock is read every few
// directories.
void WorkerPool::CountForPace() {
  constexpr std::uint32_t kClockEvery = 32;
  constexpr auto kWindow = std::chrono::milliseconds(4);
  if (++window_taken_ % kClockEvery != 0) return;
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double> elapsed = now - window_start_;
  if (elapsed < kWindow) return;
  const std::uint64_t read = read_by_workers_.load(std::memory_order_relaxed) + read_by_scan_;
  SetPace(pace_.Measured(static_cast<double>(read - window_read_) / elapsed.count()));
  window_read_ = read;
  window_start_ = now;
}

// Workers no longer paced finish the directory they read and wait on the
// bench; those paced again are called from it.
void WorkerPool::SetPace(unsigned allowed) {
  const unsigned before = paced_.load(std::memory_order_relaxed);
  if (allowed == before) return;
  paced_.store(allowed);
  if (allowed > before) resting_.CallFromBench();
}

ReadOutcome WorkerPool::Read(int fd, Directory* dir, const Identities& ancestors, ReaderScratch& scratch) {
  dir->listing.identity = dir->identity;
  const ReadOutcome listed = reader_.List(fd, dir->listing, ancestors, scratch.buffer, scratch.to_stat);
  dir->identity = dir->listing.identity;
  if (!listed.read) return listed;
  StatShared(fd, dir->listing, scratch.to_stat);
  reader_.Finish(fd, dir->listing, ancestors, scratch.to_stat);
  return listed;
}

void* WorkerPool::RunWorker(void* pool) {
  static_cast<WorkerPool*>(pool)->Work();
  return nullptr;
}

void WorkerPool::Work() {
  ReaderScratch scratch{spares_};
  const unsigned order = started_.fetch_add(1);
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (HelpWithStats()) continue;
    if (order >= paced_.load(std::memory_order_relaxed)) {
      resting_.WaitOnBench(
          [this, order] { return stopping_.load() || open_jobs_.load() > 0 || order < paced_.load(); });
      continue;
    }
    Directory* dir = FindWork(scratch.pool);
    if (dir == nullptr) {
      resting_.Rest([this] {
        if (stopping_.load() || open_jobs_.load() > 0) return true;
        return (MayTakeWork(false) && !work_.Empty()) || (MayTakeWork(true) && !promoted_.Empty());
      });
      continue;
    }
    ReadForScan(dir, scratch);
    busy_workers_.fetch_sub(1);
  }
}

// Work the scan promoted goes on while the budget is spent (what the budget
// holds is then not what the scan needs next), up to twice the budget.
bool WorkerPool::MayTakeWork(bool promoted) const {
  const bool within =
      promoted ? buffered_.load(std::memory_order_relaxed) < 2 * kBudget : !paused_.load(std::memory_order_relaxed);
  return within && !starved_.load(std::memory_order_relaxed) && descriptors_.HasRoomForWorkers();
}

// A directory to read, claimed, with the worker counted as busy; or null.
// What the scan promoted comes first; then the newest entry of the work
// stack, nearly the one the scan will ask for soonest of all that nobody
// reads yet.
Directory* WorkerPool::FindWork(DirectoryPool& pool) {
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
    if (DirectoryLedger::Claim(dir)) return dir;
    DirectoryLedger::Unref(dir, pool);  // the scan took it, or passed it by
  }
}

// Reads the claimed `dir` and publishes it, or gives it back to the scan: a
// parent without a descriptor, or a host without one to spare, does not make
// a directory that cannot be read.
void WorkerPool::ReadForScan(Directory* dir, ReaderScratch& scratch) {
  const int parent_fd = dir->parent->fd.load(std::memory_order_acquire);
  if (parent_fd < 0) {
    ledger_.GiveBack(dir, scratch.pool);
    return;
  }
  const Opened opened = OpenSubdirectory(parent_fd, dir->host_name.c_str());
  if (opened.OutOfDescriptors()) {
    ledger_.GiveBack(dir, scratch.pool);
    return;
  }
  if (opened.IsOpen()) ledger_.Count(opened.fd);
  if (!ReadAndMakeChildren(dir, opened.fd, scratch)) {
    Abandon(dir, opened.fd, scratch.pool);
    ledger_.GiveBack(dir, scratch.pool);
    return;
  }
  int fd = opened.fd;
  if (fd >= 0 && dir->children.empty()) {
    ledger_.CloseCounted(fd);
    fd = -1;
  }
  dir->fd.store(fd, std::memory_order_relaxed);
  PublishRead(dir, scratch);
}

// Reads `dir` through `fd` (-1: it cannot be opened) and makes its children.
// False when the host wanted a descriptor or memory for it. Once published,
// the scan may change the child list at any time: what goes on the work
// stack is copied first.
bool WorkerPool::ReadAndMakeChildren(Directory* dir, int fd, ReaderScratch& scratch) {
  try {
    const Identities ancestors = reader_.HasMountsIn(dir->identity) ? AncestorsOf(*dir) : Identities{};
    const ReadOutcome outcome = fd >= 0 ? Read(fd, dir, ancestors, scratch) : ReadOutcome{};
    if (outcome.status != HostStatus::kOk) return false;
    dir->readable = outcome.read;
    EntriesToEnter(*dir, scratch.children);
    scratch.to_push.reserve(scratch.children.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!DirectoryLedger::MakeChildren(dir, scratch.children, 1, scratch.pool)) return false;
  scratch.to_push.assign(dir->children.begin(), dir->children.end());  // reserved: takes no memory
  return true;
}

// Hands the read `dir` to the scan, unless the scan passed it by meanwhile,
// and its children to the workers.
void WorkerPool::PublishRead(Directory* dir, ReaderScratch& scratch) {
  Directory* parent = dir->parent;
  std::vector<Directory*>& to_push = scratch.to_push;
  dir->in_budget = true;
  const std::size_t cost = BudgetCost(*dir);
  buffered_.fetch_add(cost, std::memory_order_relaxed);
  read_by_workers_.fetch_add(ReadWork(*dir), std::memory_order_relaxed);
  if (!DirectoryLedger::Publish(dir)) {
    buffered_.fetch_sub(cost, std::memory_order_relaxed);
    Abandon(dir, -1, scratch.pool);
    ledger_.DropHold(parent);
    DirectoryLedger::Unref(dir, scratch.pool);
    to_push.clear();
    return;
  }
  ledger_.DropHold(parent);
  // From here the scan may take, cancel and free any of these children but
  // for the references the work stack's entries hold.
  bool pushed = false;
  if (dir->promoted.load(std::memory_order_relaxed)) {
    for (Directory* child : to_push) child->promoted.store(true, std::memory_order_relaxed);
    pushed = promoted_.PushFirstNewest(to_push.data(), to_push.size());
  } else {
    pushed = work_.PushFirstNewest(to_push.data(), to_push.size());
  }
  if (pushed) {
    resting_.Wake(to_push.size() - std::min<std::size_t>(to_push.size(), 1));
  } else {
    for (Directory* child : to_push) DirectoryLedger::Unref(child, scratch.pool);  // the scan reads them itself
  }
  to_push.clear();
  DirectoryLedger::Unref(dir, scratch.pool);
}

// Undoes a read nobody has seen: its children, its descriptor (`fd`, or the
// one stored in `dir`).
void WorkerPool::Abandon(Directory* dir, int fd, DirectoryPool& pool) {
  const auto made = static_cast<int>(dir->children.size());
  dir->fd_holds.fetch_sub(made);
  dir->refs.fetch_sub(made);
  DirectoryLedger::UnmakeChildren(dir, pool);
  if (fd >= 0) ledger_.CloseCounted(fd);
  ledger_.CloseDescriptor(dir);
}

// A directory with many entries to stat shares them out among idle workers
// in chunks, so that the scan does not wait on one thread working through a
// directory of thousands of files.
void WorkerPool::StatShared(int fd, Listing& listing, const std::vector<std::uint32_t>& to_stat) {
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
  resting_.Wake(workers_.size());
  resting_.CallFromBench();
  RunChunks(job);
  {
    std::lock_guard<SpinLock> hold(jobs_lock_);
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
  }
  open_jobs_.fetch_sub(1);
  while (job.helpers.load() > 0) SpinLock::Relax();
}

void WorkerPool::RunChunks(StatJob& job) {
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
bool WorkerPool::HelpWithStats() {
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
