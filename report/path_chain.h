// A node's path, stored as its parent's path plus its own part, so that a
// million paths cost little more than a million names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  // The same with every control byte shown as '?', for the report.
  void AppendPrintableTo(std::string& out) const;

 private:
  static PathChain* Make(Arena& arena, const PathChain* parent, std::size_t length);
  char* Text() { return reinterpret_cast<char*>(this + 1); }
  const char* Text() const { return reinterpret_cast<const char*>(this + 1); }

  const PathChain* parent_;
  std::uint32_t length_;  // of this part's text, which follows the object
};

}  // namespace dirgauge
