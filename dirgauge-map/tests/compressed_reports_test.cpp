// Reports read gzip-compressed, told by their first bytes: the same
// directories as the plain report in every mode, and a compressed file cut
// or damaged anywhere is a report that stops early or no report at all,
// never a complete one and never a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/line_source.h"
#include "dirgauge-map/report_error.h"
#include "dirgauge-map/report_reader.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_program.h"

#ifdef DGMAP_WITH_ZLIB
#include <zlib.h>
#endif

namespace {

using dirgauge::testing::FixtureTree;
using dirgauge::testing::RunProgram;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A report of a small tree, made by the 32-bit program.
std::string RealReport() {
  FixtureTree tree("dgmap-gz-");
  for (const char* dir : {"a", "a/b", "a/b/c", "d", "d/e e", "f"}) tree.Dir(dir);
  tree.File("a/b/x", 5000);
  tree.File("d/y", 70000);
  auto run = RunProgram(DIRGAUGE_PATH, {tree.Root()});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

#ifdef DGMAP_WITH_ZLIB

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Read {
  std::vector<std::string> paths;
  dgmap::ReportEnd end;
  std::string damage;
  std::string error;  // the expectation when it is not a report
};

// The reader on `bytes`, through a real stream as the program reads it.
Read ReadBytes(const std::string& bytes) {
  std::FILE* stream = std::tmpfile();
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
  std::rewind(stream);
  Read read;
  dgmap::DirTree tree;
  dgmap::LineSource source(stream);
  try {
    read.end = dgmap::ReadReport(source, tree);
  } catch (const dgmap::ReportError& error) {
    read.error = error.expected();
  }
  read.damage = source.damage();
  for (std::size_t i = 0; i < tree.size(); ++i) read.paths.push_back(tree.path(i));
  EXPECT_EQ(std::fclose(stream), 0);
  return read;
}

// `text` as gzip data, one member for each piece between `cuts`.
std::string Gzip(const std::string& text, const std::vector<std::size_t>& cuts = {}) {
  std::string out;
  std::size_t from = 0;
  std::vector<std::size_t> ends = cuts;
  ends.push_back(text.size());
  for (const std::size_t to : ends) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string member(deflateBound(&z, to - from) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + from));
    z.avail_in = static_cast<uInt>(to - from);
    z.next_out = reinterpret_cast<Bytef*>(member.data());
    z.avail_out = static_cast<uInt>(member.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    member.resize(z.total_out);
    deflateEnd(&z);
    out += member;
    from = to;
  }
  return out;
}

TEST(CompressedReports, ReadAsThePlainReportWhateverTheMembers) {
  const std::string text = RealReport();
  const Read plain = ReadBytes(text);
  ASSERT_TRUE(plain.end.complete);
  ASSERT_EQ(plain.paths.size(), 7u);
  const std::size_t crlf = text.find("\r\n", text.size() / 2) + 1;  // between CR and LF
  std::vector<std::size_t> every_seven;
  for (std::size_t at = 7; at < text.size(); at += 7) every_seven.push_back(at);
  struct Case {
    const char* what;
    std::vector<std::size_t> cuts;
  };
  const std::vector<Case> cases = {
      {"one member", {}},
      {"a member for each half, parted inside a line end", {crlf}},
      {"an empty member first and one in the middle", {0, text.size() / 3, text.size() / 3}},
      {"a member every seven bytes", every_seven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadBytes(Gzip(text, c.cuts));
    EXPECT_TRUE(read.end.complete) << read.end.reason << read.error;
    EXPECT_EQ(read.damage, "");
    EXPECT_EQ(read.paths, plain.paths);
  }
}

// Lines longer than a block of the reader and a text of many blocks: the
// inflated bytes are split into lines as a plain file's are.
TEST(CompressedReports, LongLinesAcrossManyBlocks) {
  std::string text = RealReport();
  const std::size_t rule_at = text.rfind("-----");
  const std::size_t line_start = text.rfind("\r\n", text.rfind("\r\n", rule_at) - 1) + 2;
  const std::string last = text.substr(line_start, text.find("\r\n", line_start) + 2 - line_start);
  // The last directory is a leaf at depth 1 or deeper: siblings of it, one
  // with a name of three million bytes.
  const std::size_t name_at = last.rfind('\\') + 1;
  std::string more;
  for (int i = 0; i < 20000; ++i) more += last.substr(0, name_at) + "n" + std::to_string(i) + " \r\n";
  more += last.substr(0, name_at) + std::string(3'000'000, 'x') + " \r\n";
  text.insert(text.find("\r\n", line_start) + 2, more);
  const Read plain = ReadBytes(text);
  ASSERT_TRUE(plain.end.complete) << plain.end.reason << plain.error;
  const Read read = ReadBytes(Gzip(text, {text.size() / 2}));
  EXPECT_TRUE(read.end.complete) << read.end.reason << read.error;
  EXPECT_EQ(read.paths, plain.paths);
}

// Cut after any byte, a compressed report is one that stops early (its
// directories a prefix of the whole report's) or not a report; cut inside
// its last eight bytes (the check sum and length), after the whole text,
// it is still not taken for complete.
TEST(CompressedReports, CutAnywhereIsNeverComplete) {
  const std::string text = RealReport();
  const Read whole = ReadBytes(text);
  const std::string gz = Gzip(text);
  for (std::size_t size = 0; size < gz.size(); ++size) {
    SCOPED_TRACE("cut after " + std::to_string(size) + " of " + std::to_string(gz.size()) + " bytes");
    const Read read = ReadBytes(gz.substr(0, size));
    EXPECT_FALSE(read.end.complete);
    if (size >= 2) {  // one byte is no gzip start: a file that is not a report
      EXPECT_EQ(read.damage, "the gzip data ends early");
    }
    if (!read.error.empty()) {
      EXPECT_TRUE(read.paths.empty());
      continue;
    }
    ASSERT_LE(read.paths.size(), whole.paths.size());
    EXPECT_TRUE(std::equal(read.paths.begin(), read.paths.end(), whole.paths.begin()));
    if (size + 8 >= gz.size()) {
      EXPECT_EQ(read.paths, whole.paths);
    }
  }
}

TEST(CompressedReports, DamageIsAStopOrNoReport) {
  const std::string text = RealReport();
  const std::string gz = Gzip(text);
  const auto flipped = [&](std::size_t at) {
    std::string bytes = gz;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string damage;
    bool report;  // a report that stops early; else none
  };
  const std::vector<Case> cases = {
      {"a wrong check sum", flipped(gz.size() - 6), "the gzip data is damaged (incorrect data check)", true},
      {"a wrong length", flipped(gz.size() - 2), "the gzip data is damaged (incorrect length check)", true},
      {"another compression method", flipped(2), "the gzip data is damaged (unknown compression method)", false},
      {"a text after the data", gz + "Dirgauge2", "the gzip data is followed by bytes that are not gzip data", true},
      {"one stray byte after the data", gz + "\x1F", "the gzip data is followed by bytes that are not gzip data", true},
      {"the magic bytes alone", "\x1F\x8B", "the gzip data ends early", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadBytes(c.bytes);
    EXPECT_FALSE(read.end.complete);
    EXPECT_EQ(read.damage, c.damage);
    EXPECT_EQ(read.error.empty(), c.report) << read.error;
  }
}

// The program: every mode reads compressed reports, from files and from
// standard input, and says what is wrong with one that is cut.
TEST(CompressedReports, EveryModeOfTheProgram) {
  FixtureTree folder("dgmap-gz-cli-");
  const std::string text = RealReport();
  Write(folder.Path("r.txt"), text);
  Write(folder.Path("r.txt.gz"), Gzip(text));
  Write(folder.Path("no-suffix"), Gzip(text));
  const std::vector<std::vector<std::string>> modes = {{"--csv"}, {"--json"}, {"--top", "3"}, {}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.empty() ? "page" : mode.front());
    std::vector<std::string> plain_args = {folder.Path("r.txt"), "-o", folder.Path("plain.out")};
    plain_args.insert(plain_args.end(), mode.begin(), mode.end());
    ASSERT_EQ(RunProgram(DIRGAUGE_MAP_PATH, plain_args).status, 0);
    for (const char* name : {"r.txt.gz", "no-suffix"}) {
      std::vector<std::string> args = {folder.Path(name), "-o", folder.Path("gz.out")};
      args.insert(args.end(), mode.begin(), mode.end());
      auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
      EXPECT_EQ(run.status, 0) << run.err;
      std::string got = Slurp(folder.Path("gz.out"));
      std::string want = Slurp(folder.Path("plain.out"));
      // The page names its file.
      for (std::string* page : {&got, &want}) {
        for (const std::string& label : {folder.Path(name), folder.Path("r.txt")})
          for (std::size_t at; (at = page->find(label)) != std::string::npos;) page->replace(at, label.size(), "F");
      }
      EXPECT_TRUE(got == want) << "differs from the plain report's output";
    }
  }
  // The growth of a compressed report to a plain one, and standard input.
  auto growth = RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("r.txt.gz"), folder.Path("r.txt"), "-o", folder.Path("g")});
  EXPECT_EQ(growth.status, 0) << growth.err;
  const std::string map = dirgauge::testing::kUnderEmulation
                              ? std::string(dirgauge::testing::kEmulator) + " " + DIRGAUGE_MAP_PATH
                              : std::string(DIRGAUGE_MAP_PATH);
  auto piped = RunProgram("/bin/sh", {"-c", map + " - --csv < '" + folder.Path("no-suffix") + "'"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("r.txt"), "--csv"}).out);

  const std::string gz = Gzip(text);
  Write(folder.Path("cut.gz"), gz.substr(0, gz.size() - 4));
  auto cut = RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("cut.gz"), "--csv"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("r.txt"), "--csv"}).out);
  EXPECT_NE(cut.err.find(": incomplete: the report is cut short in line "), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find(" (the gzip data ends early); "), std::string::npos) << cut.err;
  Write(folder.Path("stub.gz"), gz.substr(0, 12));
  auto stub = RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("stub.gz"), "--csv"});
  EXPECT_EQ(stub.status, 2);
  EXPECT_EQ(stub.err, "dirgauge-map: " + folder.Path("stub.gz") +
                          ":1: expected a report inside the gzip data (the gzip data ends early)\n");
}

#else

TEST(CompressedReports, RefusedByABuildWithoutZlib) {
  FixtureTree folder("dgmap-gz-cli-");
  Write(folder.Path("r.gz"), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03", 10));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("r.gz"), "--csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "dirgauge-map: " + folder.Path("r.gz") +
                         ":1: expected a report that is not compressed: this dirgauge-map was built without zlib\n");
  // Plain reports are read as ever.
  Write(folder.Path("r.txt"), RealReport());
  EXPECT_EQ(RunProgram(DIRGAUGE_MAP_PATH, {folder.Path("r.txt"), "--csv"}).status, 0);
}

#endif

}  // namespace
