// Host tests that must see a tree as a user who may not read everything
// sees it: as root by becoming uid 65534, as anyone else by being themselves.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace dirgauge::testing {

// Whether the runs can take the place of a user who may not read what root
// may: as root, by becoming uid 65534; as anyone else, by being themselves.
enum class RunUser { kSelf, kNobody, kUnavailable };

// kNobody when uid 65534 may enter `tree_root`, kUnavailable when it may not.
RunUser UserWhoCannotRead(const std::string& tree_root);

// What `body` returns when the run's user computes it.
std::string AsRunUser(RunUser user, const std::function<std::string()>& body);

// Gives directories their mode for the test and back their owner's access
// afterwards, so that the tree can be removed by whoever made it.
class Modes {
 public:
  Modes() = default;
  Modes(const Modes&) = delete;
  Modes& operator=(const Modes&) = delete;
  ~Modes();
  void Set(const std::string& path, mode_t mode);

 private:
  std::vector<std::string> paths_;
};

}  // namespace dirgauge::testing
