// The report writer: one line per directory, parents before their children,
// each level indented two columns further than the one above.
#pragma once

#include "report/edition.h"
#include "report/records.h"

namespace dirgauge {

// Writes the line of `TempTree` and then the lines of everything below it, in
// the order of the child lists. `LeftIns` is back where it was afterwards.
template <Edition E>
void WriteDirectoryInfos(const TreeTree<E>* TempTree) {
  LeftIns += 2;
  E::WriteSize(TempTree->Size);
  E::WriteShare(TempTree->relPerc, ShareColumn::kOfParent);
  E::WriteShare(TempTree->absPerc, ShareColumn::kOfDrive);
  for (std::int32_t blank = 1; blank <= LeftIns; ++blank) E::WriteIndentBlank();
  E::WritePathAndLineEnd(TempTree->Path);
  for (const NextList<E>* link = TempTree->next; link->branch != nullptr; link = link->nextbranch) {
    WriteDirectoryInfos<E>(link->branch);
  }
  LeftIns -= 2;
}

}  // namespace dirgauge
