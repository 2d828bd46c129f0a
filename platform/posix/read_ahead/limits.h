// The read-ahead's budgets and patience, and the facts of the host it asks
// for them.
#pragma once

#include <cstddef>

#include "platform/posix/read_ahead/directory.h"

namespace dirgauge {

// Bytes of directories read ahead and not yet taken, with the
// subdirectories they made: enough to keep every worker busy, small enough
// to cost little beside the tree the scan builds.
inline constexpr std::size_t kBudget = std::size_t{8} << 20;
// The cost is what the directory holds of the heap, not what it uses of it:
// the storage of a listing grows by doubling.
inline std::size_t BudgetCost(const Directory& dir) {
  return sizeof(Directory) * (1 + dir.children.size()) + sizeof(Directory*) * dir.children.capacity() +
         sizeof(ListedEntry) * dir.listing.entries.capacity() + dir.listing.names.capacity();
}

// Budget units the scan takes before it gives them back to the budget.
inline constexpr std::size_t kTakenBatch = std::size_t{64} << 10;

inline constexpr unsigned kMaxWorkers = 64;

// A worker's stack. Reading a directory takes a few kilobytes of it; the
// host's default of several megabytes a thread would take much of an
// address space the host limits, leaving the scan short.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;

// The address space a worker takes: its stack and the guard page below it.
// Its heap is the one all threads share once the address space is limited.
inline constexpr std::size_t kWorkerAddressCost = kWorkerStackBytes + (std::size_t{64} << 10);

// Spins before a thread sleeps: the scan waiting for a directory a worker
// reads, and an idle worker looking for work. Each costs some tens of
// microseconds, less than a sleep and a wake-up.
inline constexpr unsigned kScanSpins = 1u << 14;
inline constexpr unsigned kIdleSpins = 64;

// A directory with more entries to stat than this shares them out among
// idle workers in chunks, so that the scan does not wait on one thread
// working through a directory of thousands of files.
inline constexpr std::size_t kShareAbove = 256;
inline constexpr std::size_t kChunk = 64;

// One worker for every CPU this process may run on, up to kMaxWorkers; none
// on one CPU, where the scan reads every directory itself.
unsigned WorkerCount();

// Of `wanted` workers, as many as take at most half of the address space
// left: the other half stays for the tree the scan builds.
unsigned AffordableWorkers(unsigned wanted);

}  // namespace dirgauge
