// The report writer: one line per directory, parents before their children,
// each level indented two columns further than the one above.
#pragma once

#include <cstdint>

#include "report/edition.h"
#include "report/records.h"
#include "report/report_run.h"

namespace dirgauge {

// Writes the line of `TempTree` and then the lines of everything below it, in
// the order of the child lists. The run's `LeftIns` is back where it was
// afterwards.
template <Edition E>
void WriteDirectoryInfos(ReportRun<E>& run, const TreeTree<E>* TempTree) {
  E& edition = run.edition;
  run.LeftIns += 2;
  edition.WriteSize(TempTree->Size);
  edition.WriteShare(TempTree->relPerc, ShareColumn::kOfParent);
  edition.WriteShare(TempTree->absPerc, ShareColumn::kOfDrive);
  edition.WriteIndent(run.LeftIns);
  edition.WritePathAndLineEnd(TempTree->Path);
  for (const NextList<E>* link = TempTree->next; link->branch != nullptr; link = link->nextbranch) {
    WriteDirectoryInfos(run, link->branch);
  }
  run.LeftIns -= 2;
}

}  // namespace dirgauge
