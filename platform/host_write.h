// Writing to a host descriptor the way both host flavours need it.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace dirgauge {

// Writes `size` bytes to `fd`. A descriptor that is not ready (EAGAIN on a
// non-blocking pipe, socket or terminal) is waited for until it takes more,
// and a non-blocking descriptor that takes part is asked again for the rest,
// so such a handle gets the same bytes as a blocking one. A blocking
// descriptor's short count is returned as it is: there it means the medium
// is full. `error` is the host's errno of the write that failed, with
// `written` counting what went out before it. Async-signal-safe.
WriteOutcome WriteToDescriptor(int fd, const char* data, std::size_t size);

}  // namespace dirgauge
