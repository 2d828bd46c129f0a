// The path's identities against a plain set that holds the same: entered
// and left in the scan's order and out of it, past every growth of the
// table, with identities that crowd into the same runs of slots.
#include "platform/posix/path_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace dirgauge {
namespace {

// Enters and leaves at random, `steps` times, identities drawn from
// `inodes` inodes of `devices` devices, and checks every answer against the
// set. Leaving picks any identity on the path, not only the last entered.
void CheckAgainstSet(std::uint64_t devices, std::uint64_t inodes, int steps, unsigned seed) {
  std::mt19937_64 random(seed);
  PathGuard guard;
  std::set<FileIdentity> model;
  std::vector<FileIdentity> on_path;
  for (int step = 0; step < steps; ++step) {
    const FileIdentity identity{random() % devices, random() % inodes};
    if (on_path.empty() || random() % 3 != 0) {
      const bool entered = model.insert(identity).second;
      ASSERT_EQ(guard.Enter(identity), entered) << "step " << step;
      if (entered) on_path.push_back(identity);
    } else {
      const auto which = static_cast<std::size_t>(random() % on_path.size());
      guard.Leave(on_path[which]);
      model.erase(on_path[which]);
      on_path[which] = on_path.back();
      on_path.pop_back();
    }
  }
  // What is still on the path is refused, and once left it is entered again.
  for (const FileIdentity& identity : on_path) EXPECT_FALSE(guard.Enter(identity));
  for (const FileIdentity& identity : on_path) guard.Leave(identity);
  for (const FileIdentity& identity : on_path) EXPECT_TRUE(guard.Enter(identity));
}

TEST(PathGuard, AnswersAsASetWhateverTheOrder) {
  struct Case {
    const char* what;
    std::uint64_t devices, inodes;
    int steps;
  };
  const Case cases[] = {
      {"few identities: most entries are refused, runs fill and empty", 1, 40, 20000},
      {"neighbouring inodes on two devices", 2, 3000, 60000},
      {"a deep path: the table grows many times", 4, 1u << 30, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckAgainstSet(c.devices, c.inodes, c.steps, 7);
  }
}

TEST(PathGuard, AChainEnteredAndLeftInTheScansOrder) {
  PathGuard guard;
  constexpr std::uint64_t kDepth = 10000;
  for (std::uint64_t level = 0; level < kDepth; ++level) ASSERT_TRUE(guard.Enter({1, level + 2}));
  for (std::uint64_t level = 0; level < kDepth; ++level) ASSERT_FALSE(guard.Enter({1, level + 2}));
  for (std::uint64_t level = kDepth; level-- > 0;) {
    guard.Leave({1, level + 2});
    ASSERT_TRUE(guard.Enter({1, level + 2}));
    guard.Leave({1, level + 2});
  }
  EXPECT_TRUE(guard.Enter({1, 2}));
}

// The identity the table marks its free slots with is a directory's like
// any other.
TEST(PathGuard, EveryIdentityCanBeOnThePath) {
  PathGuard guard;
  const FileIdentity all_ones{~std::uint64_t{0}, ~std::uint64_t{0}};
  const FileIdentity zero{0, 0};
  EXPECT_TRUE(guard.Enter(all_ones));
  EXPECT_FALSE(guard.Enter(all_ones));
  EXPECT_TRUE(guard.Enter(zero));
  EXPECT_FALSE(guard.Enter(zero));
  guard.Leave(all_ones);
  EXPECT_TRUE(guard.Enter(all_ones));
  guard.Leave({5, 5});  // never entered: nothing changes
  EXPECT_FALSE(guard.Enter(zero));
  EXPECT_FALSE(guard.Enter(all_ones));
}

}  // namespace
}  // namespace dirgauge
