// Reading directories ahead of the scan. The scan is single-threaded and
// depth first; while it works on one directory, a pool of worker threads
// reads and stats the directories it will ask for next, so that it rarely
// waits for the host. Without workers (one CPU, or a host that grants no
// thread) the scan reads every directory itself, through the same code.
//
// ReadAhead is the scan's side of it: taking a directory read ahead (or
// reading it now), passing directories by, letting them go. The rules the
// threads keep stand beside the code they govern: references, states and
// descriptor holds in directory_ledger.h; the work stacks, the budget of
// bytes and the cache lines in worker_pool.h; the descriptors in
// descriptor_budget.h; the spare directories in directory_pool.h; the walk
// with one descriptor once the host grants no more in starved_walk.h.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/read_ahead/descriptor_budget.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/directory_ledger.h"
#include "platform/posix/read_ahead/directory_pool.h"
#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/resting_workers.h"
#include "platform/posix/read_ahead/starved_walk.h"
#include "platform/posix/read_ahead/system/host_status.h"
#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/worker_pool.h"

namespace dirgauge {

class ReadAhead {
 public:
  // A directory taken for the scan, which owns it until Release; or null.
  // `status` is kOk but when the host failed the run (not one descriptor to
  // read the directory with, or no memory): the directory is null then.
  struct Taken {
    Directory* directory = nullptr;
    HostStatus status = HostStatus::kOk;
  };

  // Reads every directory with `reader`, which outlives it.
  explicit ReadAhead(const DirectoryReader& reader);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // A base directory the caller opened as `fd`, read here and now. The
  // read-ahead owns `fd` from now on, whatever the outcome.
  Taken TakeBase(int fd, const FileIdentity& identity);

  // The subdirectory at `entry_index` of `parent`, the scan's innermost
  // directory: read ahead, or read now. Its `readable` says whether the
  // host let it be read. Null with kOk when reading ahead did not expect
  // the scan to enter that entry.
  Taken TakeChild(Directory* parent, std::size_t entry_index);

  // The scan is done with `dir`, and with everything read ahead below it.
  void Release(Directory* dir);

  // A descriptor of `dir` (taken by the scan), valid until Release(dir).
  // Not open, with Status() kOk, when the directory cannot be reached again.
  Opened DescriptorOf(Directory* dir);

 private:
  HostStatus ReadBase(Directory* dir, int fd);
  HostStatus AwaitRead(Directory* dir);
  Directory* HandToScan(Directory* dir);
  static void PrefetchListing(const Directory* dir);
  static void PrefetchNext(const Directory* dir);
  void Promote(Directory* dir);
  HostStatus ReadHere(Directory* dir);
  ReadOutcome ReadOpened(Directory* dir, int fd);
  Opened OpenForScan(Directory* dir);
  HostStatus Publish(Directory* dir, int fd);
  void Cancel(Directory* dir);
  Opened Reopen(Directory* dir);
  void Starve();

  const DirectoryReader& reader_;
  RestingWorkers resting_;
  DescriptorBudget descriptors_;
  DirectoryLedger ledger_{descriptors_};
  alignas(kCacheLine) SpareBatches spares_;  // directories freed by the scan, for the workers
  WorkerPool pool_;
  alignas(kCacheLine) ReaderScratch scan_scratch_{spares_};  // the scan's alone
  StarvedWalk walk_{pool_, ledger_, scan_scratch_};
  std::vector<Directory*> bases_;  // the scan's bases, outermost first
};

}  // namespace dirgauge
