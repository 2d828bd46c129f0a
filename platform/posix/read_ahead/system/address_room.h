// How much address space the process may still map. A limit on it
// (`ulimit -v`, `prlimit --as`, a data-segment limit) is shared by the scan
// thread's stack, the workers' stacks and heaps and the tree itself, so
// each is sized to what is left rather than to what it would like.
#pragma once

#include <cstddef>

namespace dirgauge {

// The address space one takes at the least: sizes are reckoned in these.
inline constexpr std::size_t kAddressStep = std::size_t{1} << 20;

// The largest private writable mapping of at most `most` bytes the host
// grants now, to within kAddressStep; 0 when not even one step is granted.
// Asked by mapping and unmapping at once: nothing is kept or touched.
std::size_t AddressRoom(std::size_t most);

// Whether the host limits the process's address space at all.
bool AddressSpaceLimited();

// Has every thread allocate from one heap. A C library that gives each
// thread a heap of its own reserves its whole extent at once (glibc: 64 MiB
// on 64-bit hosts), and a thread that cannot have one under a limit is left
// mapping a page for every allocation. Call before a second thread starts.
void ShareOneHeap();

}  // namespace dirgauge
