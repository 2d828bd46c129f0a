// --metrics as node_exporter's textfile collector reads it: exact values,
// label values escaped, one series per path, bounded by depth. The checks
// with promtool and a running node_exporter are in metrics_tools_test.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dirgauge-map/tests/report_text.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_program.h"

namespace {

using dirgauge::testing::FixtureTree;
using dirgauge::testing::RunProgram;

using dgmap::testing::Line;
using dgmap::testing::ReportText;

// The text without its closing rule: a report that stops early.
std::string Unclosed(const std::string& text) { return text.substr(0, text.rfind("\r\n", text.size() - 3) + 2); }

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The series lines of --metrics, without the comments.
std::string Series(const std::string& metrics) {
  std::istringstream lines(metrics);
  std::string series;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("#")) series += line + "\n";
  return series;
}

class Metrics : public ::testing::Test {
 protected:
  FixtureTree folder{"dgmap-metrics-"};
  std::string In(const std::string& name) const { return folder.Path(name); }
};

TEST_F(Metrics, GaugesDownToTheDepthWithExactBytes) {
  Write(
      In("r.txt"),
      ReportText(
          "/t", {{0, 9223372036854775807, "/t"}, {1, 9007199254740993, "a"}, {2, 300, "b"}, {3, 7, "c"}, {1, 0, "d"}}));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--metrics"});
  EXPECT_EQ(run.status, 0) << run.err;
  // 2^53 + 1 and 2^63 - 1 are not doubles: the text carries them whole.
  EXPECT_EQ(Series(run.out),
            "node_directory_size_bytes{directory=\"/t\"} 9223372036854775807\n"
            "node_directory_size_bytes{directory=\"/t/a\"} 9007199254740993\n"
            "node_directory_size_bytes{directory=\"/t/a/b\"} 300\n"
            "node_directory_size_bytes{directory=\"/t/d\"} 0\n"
            "dirgauge_report_complete{base=\"/t\"} 1\n");
  EXPECT_NE(run.out.find("# TYPE node_directory_size_bytes gauge\n"), std::string::npos);
  EXPECT_NE(run.out.find("# HELP node_directory_size_bytes Bytes of the files in the directory"), std::string::npos);

  struct Depth {
    const char* depth;
    std::size_t series;
  };
  for (const Depth& d : {Depth{"0", 1}, Depth{"1", 3}, Depth{"3", 5}, Depth{"4000000000", 5}}) {
    SCOPED_TRACE(d.depth);
    auto deep = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--metrics", "--depth", d.depth});
    EXPECT_EQ(deep.status, 0) << deep.err;
    const std::string series = Series(deep.out);
    EXPECT_EQ(static_cast<std::size_t>(std::count(series.begin(), series.end(), '\n')), d.series + 1) << series;
  }
}

// Names are whatever a host allows: the label value must stay one value,
// whatever quote, backslash, brace or bytes that are not UTF-8 it holds.
TEST_F(Metrics, LabelValuesAreEscapedAndValidUtf8) {
  struct Case {
    const char* what;
    std::string name;
    std::string label;  // of /t\NAME, as written between the quotes
  };
  const std::vector<Case> cases = {
      {"a double quote and what would end the series", "x\"} 1", "/t/x\\\"} 1"},
      {"a backslash of its own (a POSIX name)", "back\\slash", "/t/back\\\\slash"},
      {"braces, commas and equals", "{a=\"b\",c}", "/t/{a=\\\"b\\\",c}"},
      {"bytes that are not UTF-8", "caf\xE9-\xFF\xFE", "/t/caf\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 as it is", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x81", "/t/\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x81"},
      {"a comment marker", "# HELP x", "/t/# HELP x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name as the only child; a backslash in it does not make it deeper.
    Write(In("r.txt"), ReportText("/t", {{0, 450, "/t"}, {1, 400, c.name}}));
    auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--metrics"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Series(run.out),
              "node_directory_size_bytes{directory=\"/t\"} 450\n"
              "node_directory_size_bytes{directory=\"" +
                  c.label +
                  "\"} 400\n"
                  "dirgauge_report_complete{base=\"/t\"} 1\n");
  }
  // A report made on Windows keeps the host's backslashes, each escaped.
  Write(In("w.txt"), ReportText("C:\\T", {{0, 450, "C:\\T"}, {1, 400, "a b"}}));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("w.txt"), "--metrics"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Series(run.out),
            "node_directory_size_bytes{directory=\"C:\\\\T\"} 450\n"
            "node_directory_size_bytes{directory=\"C:\\\\T\\\\a b\"} 400\n"
            "dirgauge_report_complete{base=\"C:\\\\T\"} 1\n");
}

// Siblings that print alike would be two series of one name, for which the
// collector drops the whole file: they are one, with their bytes added up
// (at most the largest total).
TEST_F(Metrics, DirectoriesOfOnePathAreOneSeries) {
  Write(In("r.txt"), ReportText("/t", {{0, 9223372036854775807, "/t"},
                                       {1, 100, "a?b"},
                                       {2, 40, "c"},
                                       {1, 9223372036854775800, "a?b"},
                                       {2, 2, "c"},
                                       {1, 5, "e"}}));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--metrics"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Series(run.out),
            "node_directory_size_bytes{directory=\"/t\"} 9223372036854775807\n"
            "node_directory_size_bytes{directory=\"/t/a?b\"} 9223372036854775807\n"
            "node_directory_size_bytes{directory=\"/t/a?b/c\"} 42\n"
            "node_directory_size_bytes{directory=\"/t/e\"} 5\n"
            "dirgauge_report_complete{base=\"/t\"} 1\n");
}

TEST_F(Metrics, AReportThatStopsEarlySaysSo) {
  Write(In("cut.txt"), Unclosed(ReportText("/t", {{0, 450, "/t"}, {1, 400, "a"}})));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("cut.txt"), "--metrics", "-o", In("d.prom")});
  EXPECT_EQ(run.status, 1) << run.err;
  std::ifstream in(In("d.prom"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(Series(text.str()),
            "node_directory_size_bytes{directory=\"/t\"} 450\n"
            "node_directory_size_bytes{directory=\"/t/a\"} 400\n"
            "dirgauge_report_complete{base=\"/t\"} 0\n");
}

TEST_F(Metrics, RefusesWhatItCannotDo) {
  Write(In("r.txt"), ReportText("/t", {{0, 450, "/t"}}));
  const std::vector<std::vector<std::string>> cases = {
      {In("r.txt"), "--depth", "2"},
      {In("r.txt"), "--metrics", "--depth"},
      {In("r.txt"), "--metrics", "--depth", "-1"},
      {In("r.txt"), "--metrics", "--depth", "two"},
      {In("r.txt"), "--metrics", "--csv"},
      {In("r.txt"), In("r.txt"), "--metrics"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("dirgauge-map: ", 0), 0u) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
