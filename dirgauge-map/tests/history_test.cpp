// The history of many reports: directories aligned across all of them
// (bases whatever their paths, names below), a directory that appears, goes
// or comes back midway kept as one, each report labelled with its file's
// time, and the page's data that holds every report's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dirgauge-map/tests/report_text.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_program.h"

namespace {

using dirgauge::testing::FixtureTree;
using dirgauge::testing::RunProgram;

// A report of `base` and the lines "bytes relative-path" below it (a\b is
// at depth 2); without `closed`, one that stops before its closing rule.
std::string Report(const std::string& base, std::int64_t total, const std::vector<std::string>& lines,
                   bool closed = true) {
  std::vector<dgmap::testing::Line> tree = {{0, total, base}};
  for (const std::string& line : lines) {
    const std::size_t blank = line.find(' ');
    const std::string path = line.substr(blank + 1);
    const int depth = 1 + static_cast<int>(std::count(path.begin(), path.end(), '\\'));
    tree.push_back({depth, std::stoll(line.substr(0, blank)), path.substr(path.rfind('\\') + 1)});
  }
  const std::string text = dgmap::testing::ReportText(base, tree);
  return closed ? text : text.substr(0, text.rfind("\r\n", text.size() - 3) + 2);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HistoryOfReports : public ::testing::Test {
 protected:
  FixtureTree folder{"dgmap-history-"};
  std::string In(const std::string& name) const { return folder.Path(name); }

  // Writes the report and gives the file the time `seconds` since 1970.
  void Write(const std::string& name, const std::string& text, std::int64_t seconds) const {
    std::ofstream(In(name), std::ios::binary) << text;
    const auto when = static_cast<time_t>(seconds);  // the tests' times fit a 32-bit time_t
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, In(name).c_str(), times, 0), 0);
  }
};

constexpr std::int64_t kWeek = 7 * 86400;
constexpr std::int64_t kStart = 1767225600;  // 2026-01-01T00:00:00Z

class FourWeeksOfReports : public HistoryOfReports {
 protected:
  // Four weeks of one tree, each report made from another place: the
  // bases align whatever their paths, the rest by name. The arguments of
  // the four reports, then `more`.
  std::vector<std::string> Args(const std::vector<std::string>& more) const {
    Write("w1.txt", Report("/srv", 700, {"400 a", "100 a\\b", "300 gone", "0 back"}), kStart);
    Write("w2.txt", Report("C:\\SRV", 1500, {"1200 a", "100 a\\b", "300 a\\new", "300 gone", "0 mid"}), kStart + kWeek);
    Write("w3.txt", Report("/mnt/srv", 1300, {"1300 a", "100 a\\b", "200 a\\new"}), kStart + 2 * kWeek);
    Write("w4.txt", Report("/srv", 2014, {"1300 a", "100 a\\b", "200 a\\new", "14 back", "700 late"}),
          kStart + 3 * kWeek);
    std::vector<std::string> args = {In("w1.txt"), In("w2.txt"), In("w3.txt"), In("w4.txt")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(FourWeeksOfReports, AlignsEveryDirectoryAcrossTheReports) {
  auto run = RunProgram(DIRGAUGE_MAP_PATH, Args({"--json"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // The change per day is over the three weeks between the first and the
  // last report.
  std::vector<std::string> lines;
  std::istringstream records(run.out);
  for (std::string line; std::getline(records, line);) lines.push_back(line);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          R"({"path":"/srv","host_path":"/srv","before":700,"after":2014,"change":1314,"state":"grown","per_day":63,"bytes":[700,1500,1300,2014]})",
          R"({"path":"/srv\\a","host_path":"/srv/a","before":400,"after":1300,"change":900,"state":"grown","per_day":43,"bytes":[400,1200,1300,1300]})",
          R"({"path":"/srv\\a\\b","host_path":"/srv/a/b","before":100,"after":100,"change":0,"state":"same","per_day":0,"bytes":[100,100,100,100]})",
          R"({"path":"/srv\\a\\new","host_path":"/srv/a/new","before":null,"after":200,"change":200,"state":"new","per_day":10,"bytes":[null,300,200,200]})",
          R"({"path":"/srv\\gone","host_path":"/srv/gone","before":300,"after":null,"change":-300,"state":"gone","per_day":-14,"bytes":[300,300,null,null]})",
          R"({"path":"/srv\\back","host_path":"/srv/back","before":0,"after":14,"change":14,"state":"grown","per_day":1,"bytes":[0,null,null,14]})",
          R"({"path":"/srv\\mid","host_path":"/srv/mid","before":null,"after":null,"change":0,"state":"between","per_day":0,"bytes":[null,0,null,null]})",
          R"({"path":"/srv\\late","host_path":"/srv/late","before":null,"after":700,"change":700,"state":"new","per_day":33,"bytes":[null,null,null,700]})"}));
}

// The largest changes between the first and the last report, each once at
// the directory that holds it, with the change per day over the period.
TEST_F(FourWeeksOfReports, ListsTheLargestChangesWithTheirRate) {
  auto top = RunProgram(DIRGAUGE_MAP_PATH, Args({"--top", "4"}));
  EXPECT_EQ(top.status, 0) << top.err;
  std::istringstream lines(top.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 7u) << top.out;
  EXPECT_EQ(got[0].rfind("Sizes are apparent sizes", 0), 0u);
  EXPECT_EQ(got[1],
            "From 2026-01-01T00:00:00Z to 2026-01-22T00:00:00Z: 4 reports, 21.0 days; the largest changes between "
            "the first and the last");
  EXPECT_EQ(got[2], "     change    per day     before      after  state   path");
  // a's own files grew by 700 bytes; a/new, new below it, holds the rest.
  EXPECT_EQ(got[3], "     +700 B      +33 B      300 B     1000 B  grown   /srv/a");
  EXPECT_EQ(got[4], "     +700 B      +33 B          -      700 B  new     /srv/late");
  EXPECT_EQ(got[5], "     -300 B      -14 B      300 B          -  gone    /srv/gone");
  EXPECT_EQ(got[6], "     +200 B      +10 B          -      200 B  new     /srv/a/new");

  // As records for a spreadsheet: a column for each report, named by its time.
  auto csv = RunProgram(DIRGAUGE_MAP_PATH, Args({"--csv"}));
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find("/srv\\a,")),
            "path,host_path,before,after,change,state,per_day,2026-01-01T00:00:00Z,2026-01-08T00:00:00Z,"
            "2026-01-15T00:00:00Z,2026-01-22T00:00:00Z\r\n"
            "/srv,/srv,700,2014,1314,grown,63,700,1500,1300,2014\r\n");
  EXPECT_NE(csv.out.find("\r\n/srv\\mid,/srv/mid,,,0,between,0,,0,,\r\n"), std::string::npos) << csv.out;
}

// Siblings that print alike pair up in report order in every report, as
// the growth view pairs them; a third one later is a directory of its own.
TEST_F(HistoryOfReports, SiblingsThatPrintAlikeStayApart) {
  Write("r1.txt", Report("/t", 30, {"10 a?b", "20 a?b"}), kStart);
  Write("r2.txt", Report("/t", 33, {"11 a?b", "22 a?b"}), kStart + kWeek);
  Write("r3.txt", Report("/t", 36, {"12 a?b", "23 a?b", "1 a?b"}), kStart + 2 * kWeek);
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r1.txt"), In("r2.txt"), In("r3.txt"), "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> series;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) series.push_back(line.substr(line.find("\"bytes\"")));
  EXPECT_EQ(series, (std::vector<std::string>{"\"bytes\":[30,33,36]}", "\"bytes\":[10,11,12]}", "\"bytes\":[20,22,23]}",
                                              "\"bytes\":[null,null,1]}"}));
}

// The packed columns of the page's data, decoded as the page decodes them.
std::vector<std::uint64_t> Unpack(const std::string& base64) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : base64) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(kAlphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<unsigned char>(bits >> count));
    }
  }
  std::vector<std::uint64_t> values;
  std::uint64_t value = 0;
  int shift = 0;
  for (const unsigned char b : bytes) {
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    shift += 7;
    if ((b & 0x80) == 0) {
      values.push_back(value);
      value = 0;
      shift = 0;
    }
  }
  return values;
}

std::int64_t Signed(std::uint64_t packed) {
  const auto magnitude = static_cast<std::int64_t>(packed >> 1);
  return (packed & 1) != 0 ? -magnitude : magnitude;
}

// What the JSON text holds between `"key":` and the next `"`-ended string.
std::vector<std::string> StringsOf(const std::string& json, const std::string& key) {
  std::vector<std::string> found;
  std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return found;
  at += key.size() + 3;
  const bool list = json[at] == '[';
  for (std::size_t open = json.find('"', at); open != std::string::npos; open = json.find('"', open)) {
    const std::size_t close = json.find('"', open + 1);
    found.push_back(json.substr(open + 1, close - open - 1));
    open = close + 1;
    if (!list || json[open] == ']') break;
  }
  return found;
}

// The page holds each report's bytes of every directory, as changes from
// the report before; decoded, they give back the records' bytes exactly.
TEST_F(HistoryOfReports, ThePageDataHoldsEveryReportsBytes) {
  const std::string big = "9223372036854775807";
  Write("w1.txt", Report("/srv", 700, {"400 a", "100 a\\b", "300 gone"}), kStart);
  Write("w2.txt", Report("/srv", 1500, {"1200 a", "100 a\\b", "300 a\\new", "300 gone"}), kStart + kWeek);
  Write("w3.txt", Report("/srv", 9223372036854775807, {big + " a", "100 a\\b", "200 a\\new"}), kStart + 2 * kWeek + 30);
  const std::vector<std::string> reports = {In("w1.txt"), In("w2.txt"), In("w3.txt")};
  std::vector<std::string> args = reports;
  args.insert(args.end(), {"-o", In("h.html")});
  auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = Slurp(In("h.html"));
  // The data stands where the other views' does, in an inert comment.
  const std::string open = "<div id=\"dg-data\" hidden><!--";
  const std::size_t start = page.find(open);
  ASSERT_NE(start, std::string::npos);
  const std::string data = page.substr(start + open.size(), page.find("--></div>", start) - start - open.size());
  EXPECT_EQ(data.rfind("{\"view\":\"history\",\"texts\":{", 0), 0u) << data.substr(0, 80);
  EXPECT_EQ(page.find("<script type=\"application/json\""), std::string::npos);
  EXPECT_NE(data.find("\"report\":{\"file\":\"" + In("w3.txt") + "\",\"edition\":\"dirgauge\",\"base\":\"/srv\""),
            std::string::npos);
  EXPECT_NE(data.find("\"reports\":[{\"file\":\"" + In("w1.txt") +
                      "\",\"modified\":1767225600,\"edition\":\"dirgauge\",\"base\":\"/srv\",\"baseKnown\":true,"
                      "\"complete\":true,\"stop\":\"\",\"directories\":4},"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("\"modified\":" + std::to_string(kStart + 2 * kWeek + 30) + ","), std::string::npos);
  EXPECT_NE(data.find("\"n\":5,"), std::string::npos);
  EXPECT_EQ(StringsOf(data, "names"), std::vector<std::string>{"/srv\\na\\nb\\nnew\\ngone\\n"});
  EXPECT_EQ(Unpack(StringsOf(data, "depth").at(0)), (std::vector<std::uint64_t>{0, 1, 2, 2, 1}));

  // Replaying the steps gives each report's own bytes of each directory;
  // a total is those and the subdirectories' totals, but where a report
  // gives it apart (one that stopped at the largest value).
  const std::vector<std::uint64_t> depth = Unpack(StringsOf(data, "depth").at(0));
  std::vector<std::size_t> parent(depth.size(), 0);
  for (std::size_t i = 1, at; i < depth.size(); ++i) {
    for (at = i - 1; depth[at] >= depth[i]; --at) {
    }
    parent[i] = at;
  }
  const std::vector<std::string> steps = StringsOf(data, "steps");
  const std::vector<std::string> totals = StringsOf(data, "totals");
  ASSERT_EQ(steps.size(), 3u);
  ASSERT_EQ(totals.size(), 3u);
  std::vector<std::int64_t> own(5, -1);
  std::vector<std::vector<std::int64_t>> each;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const std::vector<std::uint64_t> pairs = Unpack(steps[k]);
    ASSERT_EQ(pairs.size() % 2, 0u);
    for (std::size_t p = 0, at = 0; p < pairs.size(); p += 2) {
      at += static_cast<std::size_t>(pairs[p]);
      own.at(at++) = Signed(pairs[p + 1]);
    }
    std::vector<std::int64_t> bytes(5, -1);
    std::vector<bool> given(5, false);
    const std::vector<std::uint64_t> odd = Unpack(totals[k]);
    for (std::size_t p = 0, at = 0; p < odd.size(); p += 2) {
      at += static_cast<std::size_t>(odd[p]);
      bytes.at(at) = Signed(odd[p + 1]);
      given.at(at++) = true;
    }
    for (std::size_t i = 0; i < 5; ++i)
      if (!given[i] && own[i] != -1) bytes[i] = own[i];
    for (std::size_t i = 5; i-- > 1;)
      if (own[i] != -1 && !given[parent[i]]) bytes[parent[i]] += bytes[i];
    each.push_back(bytes);
  }
  const std::int64_t kMax = 9223372036854775807;
  EXPECT_EQ(each, (std::vector<std::vector<std::int64_t>>{
                      {700, 400, 100, -1, 300}, {1500, 1200, 100, 300, 300}, {kMax, kMax, 100, 200, -1}}));
  // Only the base of the last report, whose subdirectories add up to more
  // than the largest total, has its total given apart.
  EXPECT_EQ(Unpack(totals[0]), std::vector<std::uint64_t>{});
  EXPECT_EQ(Unpack(totals[2]), (std::vector<std::uint64_t>{0, 2 * static_cast<std::uint64_t>(kMax)}));
  // The largest changes between the first report and the last, each at
  // the directory that holds it: a's own files, gone, and a/new.
  EXPECT_NE(data.find("\"changes\":{\"n\":3,"), std::string::npos);
  EXPECT_EQ(Unpack(StringsOf(data, "at").at(0)), (std::vector<std::uint64_t>{1, 4, 3}));
  EXPECT_EQ(Unpack(StringsOf(data, "kind").at(0)), (std::vector<std::uint64_t>{0, 2, 1}));
  std::vector<std::int64_t> before, after;
  for (const std::uint64_t packed : Unpack(StringsOf(data, "before").at(0))) before.push_back(Signed(packed));
  for (const std::uint64_t packed : Unpack(StringsOf(data, "after").at(0))) after.push_back(Signed(packed));
  EXPECT_EQ(before, (std::vector<std::int64_t>{300, 300, 0}));
  EXPECT_EQ(after, (std::vector<std::int64_t>{kMax - 300, 0, 200}));
}

TEST_F(HistoryOfReports, StopsEarlyOrRefusesAsOneReportWould) {
  Write("r1.txt", Report("/t", 30, {"10 a"}), kStart);
  Write("cut.txt", Report("/t", 30, {"10 a"}, false), kStart + kWeek);
  Write("bad.txt", "not a report\n", kStart + kWeek);
  auto cut = RunProgram(DIRGAUGE_MAP_PATH, {In("r1.txt"), In("cut.txt"), In("r1.txt"), "--json"});
  EXPECT_EQ(cut.status, 1) << cut.err;
  EXPECT_NE(cut.err.find(In("cut.txt") + ": incomplete:"), std::string::npos) << cut.err;
  auto bad = RunProgram(DIRGAUGE_MAP_PATH, {In("r1.txt"), In("bad.txt"), In("r1.txt"), "-o", In("h.html")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "dirgauge-map: " + In("bad.txt") + ":1: expected the title line of a dirgauge or dirgauge16 report\n");
  struct stat facts {};
  EXPECT_NE(stat(In("h.html").c_str(), &facts), 0);
  auto browse = RunProgram(DIRGAUGE_MAP_PATH, {In("r1.txt"), In("r1.txt"), In("r1.txt"), "--browse"});
  EXPECT_EQ(browse.status, 2);
  EXPECT_EQ(browse.err, "dirgauge-map: --browse takes one report, or two: OLD NEW\n");
  auto two_inputs = RunProgram(DIRGAUGE_MAP_PATH, {"-", In("r1.txt"), "-", "--json"});
  EXPECT_EQ(two_inputs.status, 2);
  EXPECT_EQ(two_inputs.err, "dirgauge-map: only one report can come from standard input\n");
}

}  // namespace
