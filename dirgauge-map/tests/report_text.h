// Small reports for the map's tests: the 32-bit edition's text for a tree
// given line by line, and the tree the reader makes of it.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/report_reader.h"

namespace dgmap::testing {

// One directory line: its depth (the base is 0), its total and its name
// (the base's: its path).
struct Line {
  int depth;
  std::int64_t bytes;
  std::string name;
};

inline std::string ReportText(const std::string& base, const std::vector<Line>& lines) {
  std::string text = "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n-- x --\r\n\r\n base directory " +
                     base +
                     " \r\n\r\nbytes       %rel   %abs   directory                        \r\n"
                     "absolute                                                  \r\n" +
                     std::string(58, '-') + "\r\n";
  std::vector<std::string> paths;
  for (const Line& line : lines) {
    paths.resize(static_cast<std::size_t>(line.depth));
    paths.push_back(line.depth == 0 ? line.name : paths.back() + "\\" + line.name);
    char fields[64];
    (void)std::snprintf(fields, sizeof fields, "%10" PRId64 "  0.00%%  0.00%% ", line.bytes);
    text += fields + std::string(static_cast<std::size_t>(2 * (line.depth + 1)), ' ') + paths.back() + " \r\n";
  }
  return text + std::string(58, '-') + "\r\n";
}

// The tree of a complete report text.
inline DirTree TreeOf(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
  std::rewind(stream);
  DirTree tree;
  LineSource source(stream);
  EXPECT_TRUE(ReadReport(source, tree).complete);
  EXPECT_EQ(std::fclose(stream), 0);
  return tree;
}

// The tree of `lines`, whose first is the base.
inline DirTree TreeOf(const std::vector<Line>& lines) { return TreeOf(ReportText(lines.at(0).name, lines)); }

}  // namespace dgmap::testing
