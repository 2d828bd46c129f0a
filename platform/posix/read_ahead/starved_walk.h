// Reading on with one descriptor once the host grants no more. The scan
// stops the workers for the rest of the run, waits for the ones busy to
// finish, closes every descriptor read-ahead holds, and from then on reads
// one directory at a time with one descriptor, keeping its place in the
// tree as the process's working directory (each step: open the next
// directory, verify it, change into it, close it). When a step up finds
// ".." is no longer the parent (a directory was moved), the way back is the
// base's absolute path and the names of the directories below it; where
// those lead elsewhere too (a directory moved with its parent), the
// directory is looked for below the base by its identity. When not even
// that one descriptor can be had, the walk fails for good: its Status says
// so, and the scan stops the run.
//
// The scan's alone: no worker runs once it has begun.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/directory_ledger.h"
#include "platform/posix/read_ahead/system/host_status.h"
#include "platform/posix/read_ahead/worker_pool.h"

namespace dirgauge {

class StarvedWalk {
 public:
  // `scratch` is the scan's.
  StarvedWalk(WorkerPool& pool, DirectoryLedger& ledger, ReaderScratch& scratch)
      : pool_(pool), ledger_(ledger), scratch_(scratch) {}
  StarvedWalk(const StarvedWalk&) = delete;
  StarvedWalk& operator=(const StarvedWalk&) = delete;

  // Closes every descriptor held by the directories reachable from `bases`
  // (the scan's own and what was read ahead below them), learning each
  // one's identity first; the outermost base becomes the working directory.
  // The workers have stopped.
  void TakeOver(const std::vector<Directory*>& bases);

  // A base taken once the walk has begun, open as `fd`: it becomes the
  // working directory when none is yet.
  void TakeBase(Directory* base, int fd);

  // Opens `dir` as a subdirectory of its parent, reached as the working
  // directory.
  Opened OpenChild(Directory* dir);
  // Opens `dir` again, reached as the working directory.
  Opened Reopen(Directory* dir);
  // Makes `dir` the working directory through `own`, a descriptor of it
  // (closed here), and opens it anew from there.
  Opened OpenInside(Directory* dir, int own);

  // kOk, or what the host wanted when the walk could not go on.
  HostStatus Status() const { return StatusOfError(failure_); }

  // Lets go of the directories the walk holds on to, at the end of the run.
  void LetGo();

 private:
  void ChangeIntoBase(Directory* base, int fd);
  Opened Failed() const { return {-1, failure_}; }
  Opened Open(const char* name);
  int OpenStep(const char* name) { return Open(name).fd; }
  bool MoveWorkingDirectoryTo(Directory* dir);
  bool MoveByStepsTo(Directory* dir);
  bool ReturnHome();
  bool StepTo(Directory* to, const char* name);
  bool StepUpTo(const FileIdentity& parent);
  bool EnterVerified(Directory* to, int fd);
  void MoveCwdTo(Directory* to);
  bool LocateBelowHome(Directory* dir);
  void EnteredNamesHere(std::vector<std::string>& names);

  WorkerPool& pool_;
  DirectoryLedger& ledger_;
  ReaderScratch& scratch_;
  int failure_ = 0;              // the host's error once the walk cannot go on
  Directory* cwd_at_ = nullptr;  // where the working directory is
  Directory* home_ = nullptr;    // the base the working directory started from
  std::string home_path_;        // its absolute path then; empty when the host did not say
};

}  // namespace dirgauge
