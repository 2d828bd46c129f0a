// The probe of the address space a limit leaves: what it reports can be
// mapped, and not much more.
#include "platform/posix/read_ahead/system/address_room.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <string>

#include "tests/support/emulation.h"
#include "tests/support/run_program.h"
#include "tests/support/sanitized.h"

namespace dirgauge::testing {
namespace {

bool Maps(std::size_t bytes) {
  void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return false;
  munmap(area, bytes);
  return true;
}

// In a child under `limit`: the room found for at most `most` bytes, and
// whether that much, and two steps more, can be mapped.
std::string ProbeUnder(rlim_t limit, std::size_t most) {
  return TextFromChild([&] {
           const struct rlimit as { limit, limit };
           if (setrlimit(RLIMIT_AS, &as) != 0) return std::string("no limit");
           const std::size_t room = AddressRoom(most);
           return std::to_string(room <= most) + " " + std::to_string(room == 0 || Maps(room)) + " " +
                  std::to_string(room == most || !Maps(room + 2 * kAddressStep)) + " " +
                  std::to_string(AddressSpaceLimited());
         })
      .text;
}

TEST(AddressRoomTest, FindsWhatALimitLeavesToWithinAStep) {
  if (kUnderEmulation) GTEST_SKIP() << kAddressLimitUnderEmulation;
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own reservations exceed these limits";
  const struct {
    const char* what;
    rlim_t limit;
    std::size_t most;
  } cases[] = {
      {"a limit far below what is asked", rlim_t{64} << 20, std::size_t{1} << 30},
      {"a limit just above what is asked", rlim_t{96} << 20, std::size_t{32} << 20},
      {"a limit below one step of room", rlim_t{1} << 20, std::size_t{1} << 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProbeUnder(c.limit, c.most), "1 1 1 1");
  }
}

TEST(AddressRoomTest, WithoutALimitTheWholeRequestIsRoom) {
  if (AddressSpaceLimited()) GTEST_SKIP() << "the tests themselves run under a limit";
  EXPECT_EQ(AddressRoom(std::size_t{256} << 20), std::size_t{256} << 20);
}

}  // namespace
}  // namespace dirgauge::testing
