// The workers' side of reading ahead: threads that take directories from
// the work stacks, read them for the scan, give back what they cannot read,
// rest when there is nothing to do, and share out the stat calls of large
// directories.
//
// - Work: a stack of directories to read, behind a spin lock held for a few
//   instructions. Every reader pushes the subdirectories it found with the
//   first on top, so the top is nearly the directory the scan will ask for
//   soonest of all that nobody reads yet, and the workers, taking from the
//   top, read in the scan's own order. Nearly: readers finish out of order,
//   and what one found late can bury what the scan needs next. So when the
//   scan takes a directory, its first subdirectories still unread are
//   promoted to a second stack that workers serve first, and what they find
//   below those goes there too.
// - Budgets: bytes of directories read ahead and not yet taken, and
//   descriptors open (DescriptorBudget). Workers rest while either is
//   spent, but for promoted work, which may use twice the bytes; the scan
//   never waits on a budget. The scan gives back what it takes in batches
//   (kTakenBatch), at once while workers rest for the budget.
// - Cache lines: what a thread writes for every directory (the bytes, the
//   count of busy workers, the work stacks) sits on lines of its own, away
//   from what the scan reads for every directory.
// - Pace: of the workers started, only as many read directories as make the
//   scan faster (WorkerPace); the scan measures and sets the number, and the
//   others wait on the bench. Any worker helps with the stat calls of a
//   large directory.
// - Out of descriptors, the scan stops the workers for the rest of the run
//   (StopForStarving): they finish what they hold and take nothing more.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/posix/read_ahead/descriptor_budget.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/directory_ledger.h"
#include "platform/posix/read_ahead/directory_pool.h"
#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/resting_workers.h"
#include "platform/posix/read_ahead/work_queue.h"
#include "platform/posix/read_ahead/worker_pace.h"

namespace dirgauge {

// What a thread that reads directories keeps between them.
struct ReaderScratch {
  explicit ReaderScratch(SpareBatches& spares) : pool(spares) {}
  DirectoryPool pool;
  std::vector<char> buffer;
  std::vector<std::uint32_t> to_stat;
  std::vector<std::uint32_t> children;
  std::vector<Directory*> to_push;
};

class WorkerPool {
 public:
  // Up to `wanted` workers; nothing runs until Start.
  WorkerPool(const DirectoryReader& reader, DirectoryLedger& ledger, DescriptorBudget& descriptors,
             RestingWorkers& resting, SpareBatches& spares, unsigned wanted);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() { Stop(); }

  // Starts the workers wanted, as many as the address space affords; fewer
  // or none where the host refuses threads or memory for them. Once some
  // run, later calls start nothing.
  void Start();
  bool HasWorkers() const { return !workers_.empty(); }
  std::size_t Workers() const { return workers_.size(); }

  // Ends the workers and waits for them.
  void Stop();

  // Out of descriptors: no worker takes work from now on, and those busy
  // have finished when it returns. False when that was done already.
  bool StopForStarving();
  bool Starved() const { return starved_.load(std::memory_order_relaxed); }

  // Directories for the workers to read, each with a reference for its
  // entry; the first of them is read first. False, with none added, when
  // there is no memory for them. Promoted ones go ahead of all other work,
  // budget or not.
  bool Share(Directory* const* dirs, std::size_t count);
  bool Promote(Directory* const* dirs, std::size_t count);

  // A directory left on the work stacks once the workers have stopped, with
  // its entry's reference; null when none is left.
  Directory* LeftOver();

  // The scan took (or passed by) `dir`, which a worker read: its cost leaves
  // the budget. Only the scan calls these.
  void CountTaken(const Directory& dir);
  // Wakes the workers that rest for the budget once half of it is free.
  void ResumeWhenHalfFree();
  // The scan took a directory: the pace may change. What it measures is
  // the work of reading directories, by anyone: a directory and each of its
  // entries count one. The scan counts what it read itself.
  void CountForPace();
  void CountReadByScan(const Directory& dir) { read_by_scan_ += ReadWork(dir); }
  static std::uint64_t ReadWork(const Directory& dir) { return 1 + dir.listing.entries.size(); }

  // Reads the open directory `fd` into `dir`, on the calling thread, with
  // the stat calls of a large one shared out among idle workers. `ancestors`
  // as DirectoryReader::List takes them.
  ReadOutcome Read(int fd, Directory* dir, const Identities& ancestors, ReaderScratch& scratch);

 private:
  struct StatJob;

  static void* RunWorker(void* pool);
  void Work();
  void SetPace(unsigned allowed);
  bool MayTakeWork(bool promoted) const;
  Directory* FindWork(DirectoryPool& pool);
  void ReadForScan(Directory* dir, ReaderScratch& scratch);
  bool ReadAndMakeChildren(Directory* dir, int fd, ReaderScratch& scratch);
  void PublishRead(Directory* dir, ReaderScratch& scratch);
  void Abandon(Directory* dir, int fd, DirectoryPool& pool);
  void StatShared(int fd, Listing& listing, const std::vector<std::uint32_t>& to_stat);
  bool HelpWithStats();
  static void RunChunks(StatJob& job);

  const DirectoryReader& reader_;
  DirectoryLedger& ledger_;
  DescriptorBudget& descriptors_;
  RestingWorkers& resting_;
  SpareBatches& spares_;
  unsigned wanted_;
  std::vector<pthread_t> workers_;
  std::size_t taken_cost_ = 0;  // the scan's: budget units taken, not yet given back to `buffered_`
  // The scan's: the pace, and the window it measures.
  WorkerPace pace_{0};
  std::uint32_t window_taken_ = 0;
  std::uint64_t read_by_scan_ = 0;
  std::uint64_t window_read_ = 0;  // work read by anyone when the window began
  std::chrono::steady_clock::time_point window_start_;

  // Each group below is written on every directory, or by every worker that
  // rests, and has cache lines of its own.
  alignas(kCacheLine) WorkQueue work_;      // directories to read, the scan's next on top
  alignas(kCacheLine) WorkQueue promoted_;  // what the scan will ask for next, found unread, and below it
  alignas(kCacheLine) std::atomic<std::size_t> buffered_{0};  // budget units of directories read and not taken
  std::atomic<std::uint64_t> read_by_workers_{0};             // written with it
  alignas(kCacheLine) std::atomic<int> busy_workers_{0};
  // Read on every directory, written seldom.
  alignas(kCacheLine) std::atomic<bool> stopping_{false};
  std::atomic<bool> starved_{false};
  std::atomic<bool> paused_{false};  // the entry budget was spent; workers rest until half is free
  std::atomic<std::size_t> open_jobs_{0};
  std::atomic<unsigned> paced_{0};  // workers, by the order they started in, that may read directories
  std::atomic<unsigned> started_{0};
  alignas(kCacheLine) SpinLock jobs_lock_;
  std::vector<StatJob*> jobs_;  // large directories whose stat calls are shared out
};

}  // namespace dirgauge
