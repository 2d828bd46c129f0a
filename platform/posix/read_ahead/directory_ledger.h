// The one place that keeps a Directory's accounts across threads: its
// references, its state and the holds on its descriptor. Every thread keeps
// these rules:
//
// - A Directory is reference counted (`refs`). One reference is its link:
//   its slot in its parent's child list, or the scan for a base. Each of its
//   children holds one on it while the child exists, and each work-stack
//   entry naming it holds one. Whoever drops the last reference frees it and
//   drops its reference on the parent. A directory that exists therefore
//   keeps all its ancestors, and any thread may follow `parent` from a
//   directory it holds.
// - `state` says who reads a directory: whoever moves it from kQueued to
//   kReading (Claim), a worker or the scan that needs it now. The reader
//   fills `readable`, `listing`, `children` and `fd`, then publishes them
//   with kRead (Publish). The scan alone moves kRead to kTaken and then
//   alone touches the directory. A worker that cannot read it (out of
//   descriptors or of memory) puts it back to kQueued (GiveBack): the scan
//   reads it itself, so it never waits on work that nobody will do. The
//   scan moves a directory it passes by to kCancelled; a worker whose
//   Publish finds kCancelled undoes its own read.
// - `fd` stays open while `fd_holds` > 0: one hold for every child not yet
//   opened (its opener drops it once the child is open or cannot be) and
//   one for a base (the scan's, from before any child is made until the
//   scan releases it). Whoever drops the last hold closes the descriptor;
//   mostly that is a worker, so the scan itself holds only its base's.
//   Every descriptor stored in a Directory counts against the
//   DescriptorBudget from AddDescriptor until it is closed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/posix/read_ahead/descriptor_budget.h"
#include "platform/posix/read_ahead/directory.h"
#include "platform/posix/read_ahead/directory_pool.h"

namespace dirgauge {

class DirectoryLedger {
 public:
  explicit DirectoryLedger(DescriptorBudget& descriptors) : descriptors_(descriptors) {}
  DirectoryLedger(const DirectoryLedger&) = delete;
  DirectoryLedger& operator=(const DirectoryLedger&) = delete;

  // References.

  // Drops a reference to `dir`; the last one frees it into `pool` and drops
  // its reference on its parent, and so on up.
  static void Unref(Directory* dir, DirectoryPool& pool);

  // Makes the directories below `dir` at `child_entries` of its listing,
  // each with `queue_refs` references more for the work-stack entries about
  // to name it, and gives each its reference and descriptor hold on `dir`.
  // False, with none made, when there is no memory for them.
  static bool MakeChildren(Directory* dir, const std::vector<std::uint32_t>& child_entries, int queue_refs,
                           DirectoryPool& pool);

  // Frees the children of `dir` that nobody else has seen yet, without
  // touching the references and holds they had on it.
  static void UnmakeChildren(Directory* dir, DirectoryPool& pool);

  // States.

  // kQueued to kReading: the caller reads `dir`. False when somebody else
  // does, or the scan passed it by.
  static bool Claim(Directory* dir);

  // kReading to kRead, waking the scan if it waits. False when the scan
  // passed `dir` by while it was read.
  static bool Publish(Directory* dir);

  // A claimed `dir` its reader could not read (for want of descriptors or
  // memory) goes back to kQueued for the scan to read itself; cancelled
  // meanwhile, nobody will open it. Drops the reader's reference.
  void GiveBack(Directory* dir, DirectoryPool& pool);

  // Descriptors.

  // `fd` is `dir`'s descriptor from now on.
  void AddDescriptor(Directory* dir, int fd);

  // A descriptor opened and counted but not stored in a directory: a
  // reader's, which may yet go into one.
  void Count(int /*fd*/) { descriptors_.Acquire(); }
  void CloseCounted(int fd);

  // Drops one hold on `dir`'s descriptor; the last closes it.
  void DropHold(Directory* dir);

  // Takes a hold on `dir`'s descriptor if it is still open; the caller drops
  // it. False when it is closed.
  bool TryHold(Directory* dir);

  // Closes `dir`'s descriptor now, if it has one.
  void CloseDescriptor(Directory* dir);

  // Takes `dir`'s descriptor out of it and out of the count; the caller owns
  // it now (-1 when it had none).
  int TakeDescriptor(Directory* dir);

 private:
  DescriptorBudget& descriptors_;
};

}  // namespace dirgauge
