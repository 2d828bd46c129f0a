// How both editions keep a node's path: a PathChain in the edition's arena,
// printed from the chain, with a stop of the edition's own when the arena
// has no room for one.
#pragma once

#include <string>
#include <string_view>

#include "report/arena.h"
#include "report/path_chain.h"

namespace dirgauge {

// Which path found no room: a base's or a child's.
enum class PathStep { kBase, kChild };

// `E` derives from ChainedPaths<E> and has `[[noreturn]] void
// StopForPathRoom(PathStep step)`, which this type may call.
template <class E>
class ChainedPaths {
 public:
  using PathType = const PathChain*;

  PathType BasePath(std::string_view text) { return Checked(PathChain::Base(arena_, text), PathStep::kBase); }
  PathType JoinPath(PathType parent, const char* name) {
    return Checked(PathChain::Child(arena_, parent, name), PathStep::kChild);
  }
  static void AppendPath(PathType path, std::string& out) { path->AppendTo(out); }

 protected:
  ChainedPaths() = default;
  ~ChainedPaths() = default;

  // The text of `path` as its report line shows it; valid until the next
  // call.
  std::string_view Printable(PathType path) { return paths_.Of(path); }

  Arena arena_;  // the run's tree: its nodes, links and paths

 private:
  PathType Checked(PathType path, PathStep step) {
    if (path == nullptr) static_cast<E&>(*this).StopForPathRoom(step);
    return path;
  }

  PrintablePaths paths_;  // of this run's tree: the arena's storage is not reused within it
};

}  // namespace dirgauge
