// Reading directories ahead of the scan. The scan is single-threaded and
// depth first; while it works on one directory, a pool of worker threads
// reads and stats the directories it will ask for next, so that it rarely
// waits for the host. Without workers (one CPU, or a host that grants no
// thread) the scan reads every directory itself, through the same code.
//
// The rules every thread keeps:
//
// - A Directory is reference counted (`refs`). One reference is its link:
//   its slot in its parent's child list, or the scan for a base. Each of its
//   children holds one on it while the child exists, and each work-queue
//   entry naming it holds one. Whoever drops the last reference frees it and
//   drops its reference on the parent. A directory that exists therefore
//   keeps all its ancestors, and any thread may follow `parent` from a
//   directory it holds.
// - `state` says who reads a directory: whoever moves it from kQueued to
//   kReading, a worker or the scan that needs it now. The reader fills
//   `readable`, `listing`, `children` and `fd`, then publishes them with
//   kRead. The scan alone moves kRead to kTaken and then alone touches the
//   directory. A worker that cannot read it (out of descriptors or of
//   memory) puts it back to kQueued: the scan reads it
//   itself, so it never waits on work that nobody will do. The scan moves a
//   directory it passes by to kCancelled; a worker whose publishing finds
//   kCancelled undoes its own read.
// - `fd` stays open while `fd_holds` > 0: one hold for every child not yet
//   opened (its opener drops it once the child is open or cannot be) and
//   one for a base (the scan's, from before any child is made until
//   Release). Whoever drops the last hold closes the descriptor; mostly that
//   is a worker, so the scan itself holds only its base's. DescriptorOf opens one of the scan's own (`scan_fd`),
//   closed at Release.
// - Freed directories go back to the freeing thread's pool, with the
//   storage of their listings; the scan, which frees most of them, hands
//   them to the workers, which make most of them, in batches. A spare is
//   reset when it is made again, by the thread that will write it.
// - Work: a stack of directories to read, behind a spin lock held for a few
//   instructions. Every reader pushes the subdirectories it found with the
//   first on top, so the top is nearly the directory the scan will ask for
//   soonest of all that nobody reads yet, and the workers, taking from the
//   top, read in the scan's own order. Nearly: readers finish out of order,
//   and what one found late can bury what the scan needs next. So when the
//   scan takes a directory, its first subdirectories still unread are
//   promoted to a second stack that workers serve first, and what they find
//   below those goes there too. Idle workers sleep on one futex, woken only
//   when there is work and somebody sleeps.
// - Budgets: bytes of directories read ahead and not yet taken, and
//   descriptors open. Workers rest while either is spent, but for promoted
//   work, which may use twice the bytes; the scan never waits on a budget.
//   The scan gives back what it takes in batches (kTakenBatch), at once
//   while workers rest for the budget.
// - Cache lines: what a thread writes for every directory (the budget, the
//   count of descriptors, the work stacks, a directory's descriptor holds)
//   sits on lines of its own, away from what the scan reads for every
//   directory (a directory's state, references and children).
// - Out of descriptors: the scan stops the workers for the rest of the run,
//   waits for the ones busy to finish, closes every descriptor read-ahead
//   holds, and from then on reads one directory at a time with one
//   descriptor, keeping its place in the tree as the process's working
//   directory (each step: open the next directory, verify it, change into
//   it, close it). When a step up finds ".." is no longer the parent (a
//   directory was moved), the way back is the base's absolute path and the
//   names of the directories below it; where those lead elsewhere too (a
//   directory moved with its parent), the directory is looked for below
//   the base by its identity. When not even that one descriptor can be
//   had, TakeChild throws OutOfDescriptors.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/directory_pool.h"
#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/posix/read_ahead/work_queue.h"

namespace dirgauge {

class ReadAhead {
 public:
  using Indexes = std::vector<std::uint32_t>;

  // Reads every directory with `reader`, which outlives it.
  explicit ReadAhead(const DirectoryReader& reader);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // A base directory the caller opened: read here and now, and owned by the
  // scan until Release. The read-ahead owns `fd` from now on.
  Directory* TakeBase(int fd, const FileIdentity& identity);

  // The subdirectory at `entry_index` of `parent`, the scan's innermost
  // directory: read ahead, or read now. Owned by the scan until Release.
  // Its `readable` says whether the host let it be read. Null when reading
  // ahead did not expect the scan to enter that entry. Throws
  // OutOfDescriptors when the host grants not one descriptor to read it.
  Directory* TakeChild(Directory* parent, std::size_t entry_index);

  // The scan is done with `dir`, and with everything read ahead below it.
  void Release(Directory* dir);

  // A descriptor of `dir` (taken by the scan), valid until Release(dir);
  // -1 when the directory cannot be reached again.
  int DescriptorOf(Directory* dir);

 private:
  struct StatJob;
  struct Scratch {
    explicit Scratch(SpareBatches& spares) : pool(spares) {}
    DirectoryPool pool;
    std::vector<char> buffer;
    Indexes to_stat;
    Indexes children;
    std::vector<Directory*> to_push;
  };

  // Worker side (work.cpp).
  void StartWorkers();
  static void* RunWorker(void* read_ahead);
  void Work();
  Directory* FindWork(DirectoryPool& pool);
  bool MayTakeWork(bool promoted) const;
  void Rest();
  void WakeWorkers(std::size_t pieces);
  void ReadForScan(Directory* dir, Scratch& scratch);
  void GiveBack(Directory* dir, DirectoryPool& pool);
  void Abandon(Directory* dir, int fd, DirectoryPool& pool);
  bool HelpWithStats();
  void StatShared(int fd, Listing& listing, const Indexes& to_stat);
  static void RunChunks(StatJob& job);

  // Both sides (read_ahead.cpp).
  bool ReadOpen(int fd, Directory* dir, const Identities& ancestors, Scratch& scratch);
  void FindChildren(const Directory* dir, Indexes& children) const;
  static void MakeChildren(Directory* dir, const Indexes& child_entries, int queue_refs, DirectoryPool& pool);
  static void UnmakeChildren(Directory* dir, DirectoryPool& pool);
  Identities AncestorsOf(const Directory* dir) const;
  void AddDescriptor(Directory* dir, int fd);
  void DropFdHold(Directory* dir);
  bool TryHold(Directory* dir);
  void CloseDescriptor(Directory* dir);
  static void Unref(Directory* dir, DirectoryPool& pool);

  // Scan side (read_ahead.cpp).
  void ReadHere(Directory* dir);
  bool ReadOpened(Directory* dir, int fd);
  void ReadBase(Directory* dir, int fd);
  int OpenForScan(Directory* dir);
  int OpenThroughWorkingDirectory(Directory* dir);
  void PublishForScan(Directory* dir, int fd);
  Directory* AwaitRead(Directory* dir);
  Directory* HandToScan(Directory* dir);
  void CountTaken(const Directory& dir);
  static void PrefetchListing(const Directory* dir);
  static void PrefetchNext(const Directory* dir);
  void Promote(Directory* dir);
  void Cancel(Directory* dir);
  int Reopen(Directory* dir);

  // Out of descriptors (starved.cpp).
  void Starve();
  void CloseEveryDescriptor();
  void SettleIn(Directory* base, int fd);
  bool MoveWorkingDirectoryTo(Directory* dir);
  bool MoveByStepsTo(Directory* dir);
  bool ReturnHome();
  bool StepTo(Directory* to, const char* name);
  bool EnterVerified(Directory* to, int fd);
  int OpenInside(Directory* dir, int own);
  static bool SameIdentity(int fd, const Directory* dir);

  // A directory the ways by names no longer lead to.
  bool LocateBelowHome(Directory* dir);
  void EnteredNamesHere(std::vector<std::string>& names);

  // Set before any work is published, then only read.
  const DirectoryReader& reader_;
  std::size_t worker_descriptors_ = 0;  // workers open no directory past this many descriptors
  unsigned wanted_workers_ = 0;
  std::vector<pthread_t> workers_;

  // The scan's alone.
  std::vector<Directory*> bases_;  // the scan's bases, outermost first
  Directory* cwd_at_ = nullptr;    // where the working directory is, once starved
  Directory* home_ = nullptr;      // the base the working directory started from
  std::string home_path_;          // its absolute path then; empty when the host did not say
  std::size_t taken_cost_ = 0;     // budget units taken, not yet given back to `buffered_`

  // Each group below is written on every directory, or by every worker that
  // rests, and has cache lines of its own.
  alignas(kCacheLine) WorkQueue work_;      // directories to read, the scan's next on top
  alignas(kCacheLine) WorkQueue promoted_;  // what the scan will ask for next, found unread, and below it
  alignas(kCacheLine) std::atomic<std::size_t> buffered_{0};  // budget units of directories read and not taken
  alignas(kCacheLine) std::atomic<std::size_t> open_descriptors_{0};
  alignas(kCacheLine) std::atomic<int> busy_workers_{0};
  alignas(kCacheLine) std::atomic<int> sleepers_{0};
  std::atomic<std::uint32_t> wake_epoch_{0};
  // Read on every directory, written seldom.
  alignas(kCacheLine) std::atomic<bool> stopping_{false};
  std::atomic<bool> starved_{false};
  std::atomic<bool> paused_{false};  // the entry budget was spent; workers rest until half is free
  std::atomic<std::size_t> open_jobs_{0};
  alignas(kCacheLine) SpinLock jobs_lock_;
  std::vector<StatJob*> jobs_;                         // large directories whose statx calls are shared out
  alignas(kCacheLine) SpareBatches spares_;            // directories freed by the scan, for the workers
  alignas(kCacheLine) Scratch scan_scratch_{spares_};  // the scan's alone
};

}  // namespace dirgauge
