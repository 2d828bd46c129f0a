// The fixture trees of the host tests go when the test is done with them,
// however deep, and a tree that cannot go fails the test that made it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_tree.h"

namespace dirgauge::testing {
namespace {

// The test's own soft limit of descriptors, lowered for as long as the
// object lives.
class DescriptorLimit {
 public:
  DescriptorLimit() { getrlimit(RLIMIT_NOFILE, &saved_); }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  void Lower(rlim_t limit) {
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }

  // Room for one descriptor more, the lowest free one.
  void LeaveOneFree() {
    const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    Lower(static_cast<rlim_t>(lowest_free) + 1);
  }

 private:
  rlimit saved_{};
};

// A chain whose paths run far past PATH_MAX, removed by a test that may
// hold 64 descriptors: the deep-chain tests run so.
TEST(FixtureTreeTest, AChainDeeperThanTheDescriptorLimitGoesWhole) {
  DescriptorLimit limit;
  limit.Lower(64);
  std::string root;
  {
    FixtureTree tree;
    root = tree.Root();
    tree.Chain("", 3000, "d");
    tree.File("f", 1);
  }
  EXPECT_NE(access(root.c_str(), F_OK), 0) << root << " is still there";
}

// Given one descriptor where it needs two, the removal cannot go on: the
// test that made the tree fails, with the tree's path.
TEST(FixtureTreeTest, ATreeThatCannotBeRemovedFailsTheTest) {
  FixtureTree outer;  // removes what is left once the limit is back
  EXPECT_NONFATAL_FAILURE(
      {
        DescriptorLimit limit;
        FixtureTree tree("stays-", outer.Root());
        tree.Dir("sub");
        tree.File("sub/f", 1);
        limit.LeaveOneFree();
      },
      "left behind");
}

}  // namespace
}  // namespace dirgauge::testing
