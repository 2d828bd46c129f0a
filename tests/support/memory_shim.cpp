// Loaded into a program under test with LD_PRELOAD, it makes the host refuse
// large allocations:
//
//   DG_SHIM_REFUSE_MALLOC_FROM=N  every malloc of N bytes or more fails
//                                 with ENOMEM; smaller ones are granted
//
// It hands out glibc's own allocations, so it is only for programs built
// without the sanitizers, whose allocators would not know them.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);  // NOLINT: glibc's allocator

namespace {

std::size_t RefusedFrom() {
  const char* from = std::getenv("DG_SHIM_REFUSE_MALLOC_FROM");
  return from != nullptr ? static_cast<std::size_t>(std::strtoull(from, nullptr, 10)) : 0;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {  // NOLINT: replaces the host's malloc
  static const std::size_t refused_from = RefusedFrom();
  if (refused_from != 0 && size >= refused_from) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
