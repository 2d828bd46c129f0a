/*
 * Settles races for a directory by compare-and-exchange on its state, so one thread wins each
 * move. References and descriptor holds are atomic counts: MakeChildren raises both on the parent,
 * and the last Unref or DropHold frees or closes. A stored descriptor leaves by an exchange with
 * -1, and the budget gets it back then.
 */
#include "platform/posix/read_ahead/directory_ledger.h"

#include <unistd.h>

#include <new>

namespace dirgauge {

void DirectoryLedger::Unref(Directory* dir, DirectoryPool& pool) {
  while (dir != nullptr && dir->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Read before Free, which may delete `dir`. Going up in a loop keeps a deep chain off the
    // stack.
    Directory* parent = dir->parent;
    if (dir->scan_fd >= 0) close(dir->scan_fd);
    pool.Free(dir);
    dir = parent;
  }
}

bool DirectoryLedger::MakeChildren(Directory* dir, const std::vector<std::uint32_t>& child_entries, int queue_refs,
                                   DirectoryPool& pool) {
  try {
    dir->children.reserve(child_entries.size());
    for (std::uint32_t index : child_entries) {
      Directory* child = pool.Make();
      if (child == nullptr) {
        UnmakeChildren(dir, pool);
        return false;
      }
      // Listed before its fields are filled: if copying the name throws, UnmakeChildren still
      // finds this child and frees it.
      dir->children.push_back(child);  // reserved: takes no memory
      const ListedEntry& entry = dir->listing.entries[index];
      child->parent = dir;
      child->host_name = dir->listing.HostName(entry);
      child->entry_index = index;
      child->depth = dir->depth + 1;
      child->identity = entry.identity;
      child->refs.store(1 + queue_refs, std::memory_order_relaxed);
    }
  } catch (const std::bad_alloc&) {
    UnmakeChildren(dir, pool);
    return false;
  }
  const auto count = static_cast<int>(dir->children.size());
  // Counted only once every child exists, so a failure above has nothing to take back from `dir`.
  dir->refs.fetch_add(count);
  dir->fd_holds.fetch_add(count);
  return true;
}

void DirectoryLedger::UnmakeChildren(Directory* dir, DirectoryPool& pool) {
  for (Directory* child : dir->children) pool.Free(child);
  dir->children.clear();
}

bool DirectoryLedger::Claim(Directory* dir) {
  int state = Directory::kQueued;
  return dir->state.compare_exchange_strong(state, Directory::kReading);
}

bool DirectoryLedger::Publish(Directory* dir) {
  int state = Directory::kReading;
  if (!dir->state.compare_exchange_strong(state, Directory::kRead)) return false;
  if (dir->awaited.load()) dir->state.notify_all();
  return true;
}

void DirectoryLedger::GiveBack(Directory* dir, DirectoryPool& pool) {
  // Cleared while the claim still holds: once the state is kQueued, another thread may claim `dir`
  // and fill it.
  dir->listing.entries.clear();
  dir->listing.names.clear();
  dir->readable = false;
  int state = Directory::kReading;
  if (dir->state.compare_exchange_strong(state, Directory::kQueued)) {
    if (dir->awaited.load()) dir->state.notify_all();
  } else {
    DropHold(dir->parent);  // cancelled meanwhile: nobody will open it
  }
  Unref(dir, pool);
}

void DirectoryLedger::AddDescriptor(Directory* dir, int fd) {
  dir->fd.store(fd, std::memory_order_release);
  descriptors_.Acquire();
}

void DirectoryLedger::CloseCounted(int fd) {
  close(fd);
  descriptors_.Release();
}

void DirectoryLedger::DropHold(Directory* dir) {
  if (dir->fd_holds.fetch_sub(1, std::memory_order_acq_rel) == 1) CloseDescriptor(dir);
}

bool DirectoryLedger::TryHold(Directory* dir) {
  int holds = dir->fd_holds.load();
  while (holds > 0) {
    // A failed exchange reloads `holds`, so the loop ends if it fell to 0. A count of 0 is not
    // raised again, since its last holder may be closing the descriptor.
    if (!dir->fd_holds.compare_exchange_weak(holds, holds + 1)) continue;
    // CloseDescriptor and TakeDescriptor can empty `fd` while holds remain, so a hold alone does
    // not prove it open.
    if (dir->fd.load() >= 0) return true;
    DropHold(dir);
    return false;
  }
  return false;
}

void DirectoryLedger::CloseDescriptor(Directory* dir) {
  // Of several callers only one gets the number, so it is closed once.
  const int fd = dir->fd.exchange(-1);
  if (fd >= 0) CloseCounted(fd);
}

int DirectoryLedger::TakeDescriptor(Directory* dir) {
  const int fd = dir->fd.exchange(-1);
  if (fd >= 0) descriptors_.Release();
  return fd;
}

}  // namespace dirgauge
