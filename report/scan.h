// The size scan: turns a directory into a complete TreeTree, depth first.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "report/edition.h"
#include "report/records.h"
#include "report/report_run.h"
#include "report/saturating.h"

namespace dirgauge {

// Builds the complete node of the directory `Path` (no trailing separator):
// its total, its share of the run's `dSize` and its children's nodes with
// their shares of its total. Its own `relPerc` stays 0; the caller one level
// up sets it. Never returns null.
template <Edition E>
TreeTree<E>* GetDirectorySize(ReportRun<E>& run, const typename E::PathType& Path);

namespace scan_detail {

// One level of the scan on the run's search path, for the lifetime of its
// call.
template <Edition E>
class SearchLevel {
 public:
  SearchLevel(ReportRun<E>& run, const typename E::PathType& path) : search_path_(run.search_path) {
    search_path_.EnterBase(run.edition, path);
  }
  ~SearchLevel() { search_path_.Leave(); }
  SearchLevel(const SearchLevel&) = delete;
  SearchLevel& operator=(const SearchLevel&) = delete;

 private:
  SearchPath& search_path_;
};

// A search that ended because the host failed ends the run at once: going
// on would leave directories out of the report.
template <Edition E>
void StopIfHostFailed(E& edition) {
  const HostStatus status = edition.Host().SearchStatus();
  if (status != HostStatus::kOk) edition.StopForHost(status);
}

// Adds the bytes of every file directly in the directory: normal, read-only,
// hidden, system and archive files alike; directories do not come back.
template <Edition E>
void AddOwnFiles(ReportRun<E>& run, TreeTree<E>* node, ffblk& rec) {
  Platform& host = run.edition.Host();
  for (int done = run.search_path.FindFirst(host, rec, kFileMask); done == 0; done = host.FindNext(&rec)) {
    node->Size = SaturatingAdd(node->Size, rec.ff_fsize);
  }
  StopIfHostFailed(run.edition);
}

template <Edition E>
NextList<E>* NewEmptyLink(E& edition) {
  NextList<E>* link = edition.NewLink();
  link->branch = nullptr;
  link->nextbranch = nullptr;
  return link;
}

// Only plain directories are descended into: not ".", "..", nor any name that
// begins with a point, nor a directory carrying any other attribute.
inline bool IsDescended(const ffblk& rec) { return rec.ff_name[0] != POINT[0] && rec.ff_attrib == FA_DIREC; }

// Hangs a node for every subdirectory on the child list, in the order the
// search returns them, and adds their totals to this node's. The search
// holds what it found until FindClose, whatever its last call returned.
template <Edition E>
void AddSubdirectories(ReportRun<E>& run, TreeTree<E>* node, ffblk& rec) {
  E& edition = run.edition;
  Platform& host = edition.Host();
  NextList<E>* tail = node->next;
  for (int done = run.search_path.FindFirst(host, rec, kDirectoryMask); done == 0; done = host.FindNext(&rec)) {
    if (!IsDescended(rec)) continue;
    const typename E::PathType child_path = edition.JoinPath(node->Path, rec.ff_name);
    const SearchPath::Entered back = run.search_path.EnterChild(rec.ff_name);
    TreeTree<E>* child = GetDirectorySize(run, child_path);
    run.search_path.LeaveChild(back);
    tail->branch = child;
    node->Size = SaturatingAdd(node->Size, child->Size);
    tail->nextbranch = NewEmptyLink(edition);
    tail = tail->nextbranch;
  }
  StopIfHostFailed(edition);
  host.FindClose(&rec);
}

// Children's shares can only be computed now that this node's total is known.
template <Edition E>
void SetChildShares(E& edition, TreeTree<E>* node) {
  if (node->Size == 0) return;
  for (NextList<E>* link = node->next; link->branch != nullptr; link = link->nextbranch) {
    link->branch->relPerc = edition.Percent(link->branch->Size, node->Size);
  }
}

}  // namespace scan_detail

template <Edition E>
TreeTree<E>* GetDirectorySize(ReportRun<E>& run, const typename E::PathType& Path) {
  E& edition = run.edition;
  [[maybe_unused]] typename E::CallFrame frame(edition);
  const scan_detail::SearchLevel<E> level(run, Path);
  TreeTree<E>* node = edition.NewNode();
  node->Path = Path;
  node->Size = 0;
  node->relPerc = {};
  node->absPerc = {};
  ffblk rec;
  scan_detail::AddOwnFiles(run, node, rec);
  node->next = scan_detail::NewEmptyLink(edition);
  scan_detail::AddSubdirectories(run, node, rec);
  scan_detail::SetChildShares(edition, node);
  node->absPerc = edition.Percent(node->Size, run.dSize);
  return node;
}

}  // namespace dirgauge
