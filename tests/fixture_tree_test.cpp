// The fixture trees of the host tests go when the test is done with them,
// however deep, and a tree that cannot go fails the test that made it.
#include "tests/support/fixture_tree.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/sanitized.h"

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

// A tree that cannot be removed fails the test that made it, with the
// tree's path, rather than stays behind in silence: given one descriptor
// where the removal needs two, or with a link in place of its top, which
// the removal does not follow.
TEST(FixtureTreeTest, ATreeThatCannotBeRemovedFailsTheTest) {
  struct Case {
    const char* what;
    bool starves;  // the sanitizers' runtime needs descriptors of its own to check memory with
    std::function<void(const FixtureTree& tree, const FixtureTree& outer, DescriptorLimit& limit)> spoil;
  };
  const Case cases[] = {
      {"one descriptor to spare", true,
       [](const FixtureTree&, const FixtureTree&, DescriptorLimit& limit) { limit.LeaveOneFree(); }},
      {"a link in place of the top", false,
       [](const FixtureTree& tree, const FixtureTree& outer, DescriptorLimit&) {
         ASSERT_EQ(rename(tree.Root().c_str(), outer.Path("moved").c_str()), 0);
         ASSERT_EQ(symlink(outer.Path("moved").c_str(), tree.Root().c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (kSanitized && c.starves) continue;
    FixtureTree outer;  // removes what is left once the test's limit is back
    EXPECT_NONFATAL_FAILURE(
        {
          DescriptorLimit limit;
          FixtureTree tree("stays-", outer.Root());
          tree.Dir("sub");
          tree.File("sub/f", 1);
          c.spoil(tree, outer, limit);
        },
        "left behind");
  }
}

}  // namespace
}  // namespace dirgauge::testing
