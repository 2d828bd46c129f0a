// Facts about the running process that POSIX has no one call for: the
// Linux host asks its kernel, every other host its own portable way
// (host_facts_linux.cpp, host_facts_portable.cpp; CMake picks one).
#pragma once

#include <cstddef>

namespace dirgauge {

// CPUs this process may run on; 0 when the host cannot tell.
unsigned UsableCpus();

// Descriptors the process holds open, inherited ones among them.
std::size_t OpenDescriptors();

// The lowest usable address of the calling thread's stack, or nullptr when
// the host cannot tell.
char* StackLowEnd();

}  // namespace dirgauge
