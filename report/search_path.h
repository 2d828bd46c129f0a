// The text of the directory being scanned, kept in one buffer for the whole
// scan: a level appends its name on the way down and cuts it off on the way
// back, so no level holds a copy of its path and memory stays linear in the
// depth of the tree.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace dirgauge {

class SearchPath {
 public:
  // What EnterChild changed, for LeaveChild to put back: the text's length.
  using Entered = std::size_t;

  // At the outermost level the buffer takes `path` as the edition writes it;
  // below it the caller has already entered the child.
  template <class E>
  void EnterBase(E& edition, const typename E::PathType& path) {
    if (depth_++ > 0) return;
    text_.clear();
    edition.AppendPath(path, text_);
  }
  void Leave() { --depth_; }

  // The subdirectory `name` that the search of the directory has just
  // handed out: the text becomes the join the edition promises for
  // JoinPath, `path`, "\" and `name`.
  Entered EnterChild(const char* name) {
    const Entered back = text_.size();
    text_ += '\\';
    text_ += name;
    return back;
  }
  void LeaveChild(Entered back) { text_.resize(back); }

  // Starts a search of every entry of the directory in the buffer.
  int FindFirst(Platform& host, ffblk& rec, unsigned mask) {
    const std::size_t length = text_.size();
    text_ += "\\*.*";
    const int found = host.FindFirst(text_, &rec, mask);
    text_.resize(length);
    return found;
  }

 private:
  std::string text_;
  int depth_ = 0;
};

}  // namespace dirgauge
