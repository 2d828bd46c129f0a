/*
 * Derives the workers' share from the soft descriptor limit, less what is open already.
 */
#include "platform/posix/read_ahead/descriptor_budget.h"

#include <sys/resource.h>

#include <algorithm>

#include "platform/posix/read_ahead/system/host_facts.h"

namespace dirgauge {

namespace {

std::size_t DescriptorLimit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

std::size_t DescriptorBudget::WorkersShareOfFreeDescriptors() {
  const std::size_t in_use = OpenDescriptors();
  const std::size_t limit = DescriptorLimit() > in_use ? DescriptorLimit() - in_use : 0;
  // With 1000 free the share is 500 - 16 = 484; with 33 or fewer, half is at most 16 and the share
  // is 0.
  return limit / 2 > 16 ? std::min<std::size_t>(limit / 2 - 16, 1024) : 0;
}

}  // namespace dirgauge
