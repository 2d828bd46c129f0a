// The size scan: turns a directory into a complete TreeTree, depth first.
#pragma once

#include <string>

#include "platform/platform.h"
#include "report/edition.h"
#include "report/records.h"

namespace dirgauge {

// Builds the complete node of the directory `Path` (no trailing separator):
// its total, its share of `dSize` and its children's nodes with their shares
// of its total. Its own `relPerc` stays 0; the caller one level up sets it.
// `dSize` must be set before the call. Never returns null.
template <Edition E>
TreeTree<E>* GetDirectorySize(const typename E::PathType& Path);

namespace scan_detail {

template <Edition E>
void AppendSearchPattern(const typename E::PathType& path, std::string& pattern) {
  pattern.clear();
  E::AppendPath(path, pattern);
  pattern += "\\*.*";
}

// Adds the bytes of every file directly in the directory: normal, read-only,
// hidden, system and archive files alike; directories do not come back.
template <Edition E>
void AddOwnFiles(TreeTree<E>* node, const std::string& pattern, ffblk& rec) {
  Platform& host = E::Host();
  for (int done = host.FindFirst(pattern, &rec, kFileMask); done == 0; done = host.FindNext(&rec)) {
    node->Size += rec.ff_fsize;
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
// search returns them, and adds their totals to this node's.
template <Edition E>
void AddSubdirectories(TreeTree<E>* node, const std::string& pattern, ffblk& rec) {
  Platform& host = E::Host();
  NextList<E>* tail = node->next;
  for (int done = host.FindFirst(pattern, &rec, kDirectoryMask); done == 0; done = host.FindNext(&rec)) {
    if (!IsDescended(rec)) continue;
    TreeTree<E>* child = GetDirectorySize<E>(E::JoinPath(node->Path, rec.ff_name));
    tail->branch = child;
    node->Size += child->Size;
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
  TreeTree<E>* node = E::NewNode();
  node->Path = Path;
  node->Size = 0;
  node->relPerc = {};
  node->absPerc = {};
  ffblk rec;
  std::string pattern;
  scan_detail::AppendSearchPattern<E>(Path, pattern);
  scan_detail::AddOwnFiles<E>(node, pattern, rec);
  node->next = scan_detail::NewEmptyLink<E>();
  scan_detail::AddSubdirectories<E>(node, pattern, rec);
  scan_detail::SetChildShares<E>(node);
  node->absPerc = E::Percent(node->Size, dSize);
  return node;
}


}  // namespace dirgauge
