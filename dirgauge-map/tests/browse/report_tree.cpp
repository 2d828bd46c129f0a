/*
 * Writes a small report as text with CRLF line ends into a temporary file and reads it back
 * through ReadReport with the tree as the sink, so that tests get their trees the way a real
 * report gives them.
 */
#include "dirgauge-map/tests/browse/report_tree.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "dirgauge-map/line_source.h"
#include "dirgauge-map/report_reader.h"

namespace dgmap::testing {

DirTree ReportTree(const std::string& base, const std::vector<TreeLine>& lines) {
  const std::string rule(58, '-');
  std::string text = "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n-- x --\r\n\r\n base directory " +
                     base + " \r\n\r\nbytes       %rel   %abs   directory\r\nabsolute\r\n" + rule + "\r\n";
  std::vector<std::string> paths;
  for (const TreeLine& line : lines) {
    // Cutting the list to the line's depth leaves the parent's path last, so parents must come
    // first: a line of depth 1 after one of depth 2 keeps only the base.
    paths.resize(static_cast<std::size_t>(line.depth));
    paths.push_back(line.depth == 0 ? base : paths.back() + "\\" + line.name);
    char fields[64];
    (void)std::snprintf(fields, sizeof fields, "%10lld  0.00%%  0.00%% ", static_cast<long long>(line.bytes));
    text += fields + std::string(static_cast<std::size_t>(2 * line.depth + 2), ' ') + paths.back() + " \r\n";
  }
  text += rule + "\r\n";
  std::FILE* stream = std::tmpfile();
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
  std::rewind(stream);
  DirTree tree;
  LineSource source(stream);
  EXPECT_TRUE(ReadReport(source, tree).complete);
  EXPECT_EQ(std::fclose(stream), 0);
  return tree;
}

}  // namespace dgmap::testing
