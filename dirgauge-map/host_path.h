// A directory's path in the form of the host the report was made on, for a
// person to paste into a shell. The report joins every name with `\`
// (/usr\lib\x); the tree knows where each name begins, so a name that holds
// a `\` of its own keeps it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/dir_tree.h"

namespace dgmap {

// The separator of the report's host: `/` when the base begins with `/` (a
// POSIX host), else `\` (a drive letter, \\server, a relative base).
char HostSeparator(const DirTree& tree);

// The paths of one directory after another, as printed and in the host's
// form: the base as printed, then each name below it joined by the host's
// separator (/usr/lib/x), which a base that ends in one (/, C:\) does not
// get twice. Moving to the next directory in report order costs its name;
// a move elsewhere costs the way to the nearest common ancestor.
class PathWalk {
 public:
  explicit PathWalk(const DirTree& tree) : tree_(tree), separator_(HostSeparator(tree)) {}

  void MoveTo(std::size_t i);
  std::string_view printed() const { return printed_; }
  std::string_view host() const { return host_; }

 private:
  void KeepLevels(std::size_t levels);
  void Enter(std::size_t i);  // a child of the last directory kept

  const DirTree& tree_;
  char separator_;
  std::vector<std::size_t> chain_;  // from the base to the current directory
  std::vector<std::size_t> printed_ends_;
  std::vector<std::size_t> host_ends_;
  std::vector<std::size_t> missing_;  // ancestors still to enter, the deepest first
  std::string printed_;
  std::string host_;
};

// The host path of directory `i`.
std::string HostPath(const DirTree& tree, std::size_t i);

// Visits every directory in report order: visit(index, printed, host).
template <typename Visit>
void ForEachWithPaths(const DirTree& tree, Visit visit) {
  PathWalk walk(tree);
  for (std::size_t i = 0; i < tree.size(); ++i) {
    walk.MoveTo(i);
    visit(i, walk.printed(), walk.host());
  }
}

}  // namespace dgmap
