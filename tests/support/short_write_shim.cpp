// Loaded into a program under test with LD_PRELOAD, it makes standard
// output take part of every long write, as a stream does whose reader takes
// less, or a TCP connection whose window is full when a signal comes:
//
//   DG_SHIM_WRITE_AT_MOST=N  a write of more than N bytes to handle 1
//                            writes the first N of them and returns N
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::size_t AtMost() {
  const char* most = std::getenv("DG_SHIM_WRITE_AT_MOST");
  return most != nullptr ? static_cast<std::size_t>(std::strtoull(most, nullptr, 10)) : 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {  // NOLINT: replaces the host's write
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const std::size_t at_most = AtMost();
  if (fd == 1 && at_most != 0 && size > at_most) size = at_most;
  return next(fd, data, size);
}
