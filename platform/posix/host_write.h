// Writing to a host descriptor the way both host flavours need it.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace dirgauge {

// Writes `size` bytes to `fd`. A descriptor that is not ready (EAGAIN on a
// non-blocking pipe, socket or terminal) is waited for until it takes more.
// A pipe, a socket or a terminal that takes part of the bytes (a stop and
// continue, a signal caught, a reader that takes less) is asked again for
// the rest, so that every stream gets the same bytes as a blocking pipe
// whose reader keeps up. Only a regular file's short count is returned as
// it is: there it means the medium is full. `error` is the host's errno of
// the write that failed, with `written` counting what went out before it.
// Async-signal-safe.
WriteOutcome WriteToDescriptor(int fd, const char* data, std::size_t size);

// The most bytes one write to `fd` may carry for the host to take either
// all of them or none, whatever interrupts the write: a socket queues a long
// write in pieces, and a signal or a stop that comes while it waits for
// room ends the write after any one of them. No limit (SIZE_MAX) for what
// is not a socket. Async-signal-safe.
std::size_t LargestWholeWrite(int fd);

}  // namespace dirgauge
