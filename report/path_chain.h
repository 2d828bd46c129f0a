// A node's path, stored as its parent's path plus its own part, so that a
// million paths cost little more than a million names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/arena.h"

namespace dirgauge {

class PathChain {
 public:
  // A path of its own (a base directory). Null when `arena` is exhausted.
  static const PathChain* Base(Arena& arena, std::string_view text);

  // `parent`, a "\" and `name`. Null when `arena` is exhausted.
  static const PathChain* Child(Arena& arena, const PathChain* parent, std::string_view name);

  // Appends the whole path to `out`.
  void AppendTo(std::string& out) const;

  const PathChain* Parent() const { return parent_; }
  // This part's own text: a base's whole text, or "\" and a name.
  std::string_view Part() const { return {Text(), length_}; }

 private:
  static PathChain* Make(Arena& arena, const PathChain* parent, std::size_t length);
  char* Text() { return reinterpret_cast<char*>(this + 1); }
  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }

  const PathChain* parent_;
  std::uint32_t length_;  // of this part's text, which follows the object
};

// The printable texts of paths asked for in the writer's order, each right
// after its parent or after something below one of its ancestors: the text
// of the last path is kept with where each of its parts begins, so a path
// costs its own part and not a walk of its whole chain.
class PrintablePaths {
 public:
  // The text of `path` with control bytes shown as '?'; valid until the
  // next call.
  const std::string& Of(const PathChain* path);

 private:
  void Push(const PathChain* part);

  std::string text_;
  std::vector<std::pair<const PathChain*, std::size_t>> parts_;  // each part of text_ and where it begins
};

}  // namespace dirgauge
