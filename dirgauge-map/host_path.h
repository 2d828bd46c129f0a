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

// What the host paths below the base begin with: the base as printed, less
// the separator it may end in (/ or C:\), so that none is doubled.
std::string_view HostStem(const DirTree& tree, char separator);

// The host path of directory `i`: the base as printed, then each name below
// it joined by the host's separator (/usr/lib/x).
std::string HostPath(const DirTree& tree, std::size_t i);

// Visits every directory in report order with its path as printed and its
// host path, keeping one string of each that grows and shrinks with the
// depth: visit(index, printed, host).
template <typename Visit>
void ForEachWithPaths(const DirTree& tree, Visit visit) {
  const char separator = HostSeparator(tree);
  std::string printed;
  std::string host;
  std::vector<std::size_t> printed_ends;
  std::vector<std::size_t> host_ends;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::uint32_t depth = tree.depth(i);
    printed_ends.resize(depth);
    host_ends.resize(depth);
    printed.resize(depth == 0 ? 0 : printed_ends.back());
    host.resize(depth == 0 ? 0 : host_ends.back());
    if (depth > 0) printed.push_back('\\');
    printed.append(tree.name(i));
    if (depth == 0) {
      host.assign(tree.name(i));
    } else {
      if (depth == 1) host.assign(HostStem(tree, separator));
      host.push_back(separator);
      host.append(tree.name(i));
    }
    printed_ends.push_back(printed.size());
    host_ends.push_back(host.size());
    visit(i, std::string_view(printed), std::string_view(host));
  }
}

}  // namespace dgmap
