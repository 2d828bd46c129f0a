// Facts about the running process that POSIX has no one call for, and the
// one setting of its output that it has none for either: the Linux host
// asks its kernel, every other host its own portable way
// (host_facts_linux.cpp, host_facts_portable.cpp; CMake picks one).
#pragma once

#include <cstddef>

namespace dirgauge {

// CPUs this process may run on; 0 when the host cannot tell.
unsigned UsableCpus();

// Descriptors the calling thread's table holds open, inherited ones among
// them.
std::size_t OpenDescriptors();

// The lowest usable address of the calling thread's stack, or nullptr when
// the host cannot tell.
char* StackLowEnd();

// Gives the calling thread a table of descriptors of its own, a copy of the
// process's, where the host can: while two threads share one, the kernel
// takes and drops a reference to the file on every call made on a
// descriptor. Threads it starts later share its table. Nothing happens
// where the host cannot.
void OwnDescriptorTable();

// Gives the pipe behind `fd`, when it has the host's usual size, room for
// several of the report's gathered writes; a pipe sized otherwise, anything
// that is no pipe, and a host that cannot or will not are left as they are.
void WidenUsualPipe(int fd);

}  // namespace dirgauge
