// One record per directory for other tools: comma-separated values or JSON
// lines, written straight from the tree.
#pragma once

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/text_out.h"

namespace dgmap {

// A header row "path,host_path,depth,total,own,rel,abs", then one row per
// directory.
void WriteCsv(const DirTree& tree, TextOut& out);

// One JSON object per line and directory:
// {"path":...,"host_path":...,"depth":...,"total":...,"own":...,"rel":...,"abs":...}
void WriteJsonLines(const DirTree& tree, TextOut& out);

// What is not counted, a line of column titles, then the `count` largest
// directories, by total or by own bytes, one line each: exact bytes, human
// size, the shares (not with own bytes, which they are not of) and the host
// path.
void WriteTop(const DirTree& tree, std::size_t count, bool by_own, TextOut& out);

}  // namespace dgmap
