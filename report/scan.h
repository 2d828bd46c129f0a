// The size scan: turns a directory into a complete TreeTree, depth first.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "report/edition.h"
#include "report/records.h"
#include "report/saturating.h"

namespace dirgauge {

// Builds the complete node of the directory `Path` (no trailing separator):
// its total, its share of `dSize` and its children's nodes with their shares
// of its total. Its own `relPerc` stays 0; the caller one level up sets it.
// `dSize` must be set before the call. Never returns null.
template <Edition E>
TreeTree<E>* GetDirectorySize(const typename E::PathType& Path);

namespace scan_detail {

// The text of the directory being scanned, kept in one buffer for the whole
// scan: a level appends its name on the way down and cuts it off on the way
// back, so no level holds a copy of its path and memory stays linear in the
// depth of the tree.
class SearchPath {
 public:
  // At the outermost call the buffer takes `path`; below it the caller has
  // already appended the child's name.
  template <Edition E>
  static void EnterBase(const typename E::PathType& path) {
    if (depth_++ > 0) return;
    text_.clear();
    E::AppendPath(path, text_);
  }
  static void Leave() { --depth_; }

  // The child `name` of the directory in the buffer: the join the edition
  // promises for JoinPath, `path`, "\" and `name`. Returns the length to
  // come back to.
  static std::size_t EnterChild(const char* name) {
    const std::size_t length = text_.size();
    text_ += '\\';
    text_ += name;
    return length;
  }
  static void LeaveChild(std::size_t length) { text_.resize(length); }

  // Starts a search of every entry of the directory in the buffer.
  static int FindFirst(Platform& host, ffblk& rec, unsigned mask) {
    const std::size_t length = text_.size();
    text_ += "\\*.*";
    const int found = host.FindFirst(text_, &rec, mask);
    text_.resize(length);
    return found;
  }

 private:
  static inline std::string text_;
  static inline int depth_ = 0;
};

// One level of the scan on the search path, for the lifetime of its call.
template <Edition E>
struct SearchLevel {
  explicit SearchLevel(const typename E::PathType& path) { SearchPath::EnterBase<E>(path); }
  ~SearchLevel() { SearchPath::Leave(); }
  SearchLevel(const SearchLevel&) = delete;
  SearchLevel& operator=(const SearchLevel&) = delete;
};

// Adds the bytes of every file directly in the directory: normal, read-only,
// hidden, system and archive files alike; directories do not come back.
template <Edition E>
void AddOwnFiles(TreeTree<E>* node, ffblk& rec) {
  Platform& host = E::Host();
  for (int done = SearchPath::FindFirst(host, rec, kFileMask); done == 0; done = host.FindNext(&rec)) {
    node->Size = SaturatingAdd(node->Size, rec.ff_fsize);
  }
}

template <Edition E>
NextList<E>* NewEmptyLink() {
  NextList<E>* link = E::NewLink();
  link->branch = nullptr;
  link->nextbranch = nullptr;
  return link;
}

// Only plain directories are descended into: not ".", "..", nor any name that
// begins with a point, nor a directory carrying any other attribute.
inline bool IsDescended(const ffblk& rec) {
  return rec.ff_name[0] != POINT[0] && rec.ff_attrib == FA_DIREC;
}

// Hangs a node for every subdirectory on the child list, in the order the
// search returns them, and adds their totals to this node's. The search
// holds what it found until FindClose, whatever its last call returned.
template <Edition E>
void AddSubdirectories(TreeTree<E>* node, ffblk& rec) {
  Platform& host = E::Host();
  NextList<E>* tail = node->next;
  for (int done = SearchPath::FindFirst(host, rec, kDirectoryMask); done == 0; done = host.FindNext(&rec)) {
    if (!IsDescended(rec)) continue;
    const typename E::PathType child_path = E::JoinPath(node->Path, rec.ff_name);
    const std::size_t back = SearchPath::EnterChild(rec.ff_name);
    TreeTree<E>* child = GetDirectorySize<E>(child_path);
    SearchPath::LeaveChild(back);
    tail->branch = child;
    node->Size = SaturatingAdd(node->Size, child->Size);
    tail->nextbranch = NewEmptyLink<E>();
    tail = tail->nextbranch;
  }
  host.FindClose(&rec);
}

// Children's shares can only be computed now that this node's total is known.
template <Edition E>
void SetChildShares(TreeTree<E>* node) {
  if (node->Size == 0) return;
  for (NextList<E>* link = node->next; link->branch != nullptr; link = link->nextbranch) {
    link->branch->relPerc = E::Percent(link->branch->Size, node->Size);
  }
}

}  // namespace scan_detail

template <Edition E>
TreeTree<E>* GetDirectorySize(const typename E::PathType& Path) {
  [[maybe_unused]] typename E::CallFrame frame;
  const scan_detail::SearchLevel<E> level(Path);
  TreeTree<E>* node = E::NewNode();
  node->Path = Path;
  node->Size = 0;
  node->relPerc = {};
  node->absPerc = {};
  ffblk rec;
  scan_detail::AddOwnFiles<E>(node, rec);
  node->next = scan_detail::NewEmptyLink<E>();
  scan_detail::AddSubdirectories<E>(node, rec);
  scan_detail::SetChildShares<E>(node);
  node->absPerc = E::Percent(node->Size, dSize);
  return node;
}

}  // namespace dirgauge
