#include "platform/posix/read_ahead/system/address_room.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/resource.h>

namespace dirgauge {

namespace {

bool Grants(std::size_t bytes) {
  void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return false;
  munmap(area, bytes);
  return true;
}

}  // namespace

std::size_t AddressRoom(std::size_t most) {
  if (most >= kAddressStep && Grants(most)) return most;
  // In steps: granted <= room < refused.
  std::size_t granted = 0;
  std::size_t refused = most / kAddressStep + 1;
  while (refused - granted > 1) {
    const std::size_t middle = granted + (refused - granted) / 2;
    if (Grants(middle * kAddressStep)) {
      granted = middle;
    } else {
      refused = middle;
    }
  }
  return granted * kAddressStep;
}

bool AddressSpaceLimited() {
  struct rlimit limit {};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void ShareOneHeap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace dirgauge
