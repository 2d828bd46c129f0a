// Small reports for the map's tests: the 32-bit edition's text for a tree
// given line by line, and the tree the reader makes of it.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/report_reader.h"
#include "report/report_format.h"

namespace dgmap::testing {

// One directory line: its depth (the base is 0), its total and its name
// (the base's: its path).
struct Line {
  int depth;
  std::int64_t bytes;
  std::string name;
};

inline std::string ReportText(const std::string& base, const std::vector<Line>& lines) {
  namespace format = dirgauge::report_format;
  const format::EditionFormat& edition = format::kDirgauge;
  std::string text;
  const auto line_of = [&](std::string_view piece) {
    text += piece;
    text += format::kLineEnd;
  };
  const std::string base_line = std::string(format::kBaseLabel) + base + std::string(edition.after_base);
  for (const std::string_view piece : {edition.title, edition.credits, std::string_view(), std::string_view(base_line),
                                       std::string_view(), edition.columns, edition.absolute, format::Rule(edition)})
    line_of(piece);
  std::vector<std::string> paths;
  for (const Line& line : lines) {
    paths.resize(static_cast<std::size_t>(line.depth));
    paths.push_back(line.depth == 0 ? line.name : paths.back() + format::kPathSeparator + line.name);
    char fields[64];
    (void)std::snprintf(fields, sizeof fields, "%10" PRId64 "  0.00%%  0.00%% ", line.bytes);
    line_of(fields + std::string(format::kIndentPerLevel * static_cast<std::size_t>(line.depth + 1), ' ') +
            paths.back() + std::string(edition.after_path));
  }
  line_of(format::Rule(edition));
  return text;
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
