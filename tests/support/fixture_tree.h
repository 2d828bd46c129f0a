// Fixture trees on the host, built by the test that needs them under a fresh
// temporary folder and removed afterwards, however deep they go.
#pragma once

#include <cstdint>
#include <string>

namespace dirgauge::testing {

class FixtureTree {
 public:
  // `prefix` starts the folder's name; six random characters follow. It is
  // made in `parent`, or in $TMPDIR (else /tmp) when that is empty.
  explicit FixtureTree(const std::string& prefix = "dirgauge-test-", const std::string& parent = "");
  ~FixtureTree();
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  // The absolute host path of the tree's top, or of `relative` below it.
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Dir(const std::string& relative) const;
  // A file of `size` bytes; large ones are sparse, so they cost no disk.
  void File(const std::string& relative, std::int64_t size) const;
  void Symlink(const std::string& relative, const std::string& target) const;
  void HardLink(const std::string& existing, const std::string& relative) const;
  void Fifo(const std::string& relative) const;
  // `depth` directories named `name`, each inside the one before, below
  // `relative`; paths far longer than the host's PATH_MAX are fine.
  void Chain(const std::string& relative, int depth, const std::string& name) const;

 private:
  std::string root_;
};

}  // namespace dirgauge::testing
