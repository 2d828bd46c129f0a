// The reader on reports the project's own programs write: it must recover
// every directory (depth, path, bytes, shares) that the report shows, on any
// tree either edition reports, and say where a cut report stops.
#include "dirgauge-map/report_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/report_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/report_lines.h"
#include "tests/support/run_program.h"

namespace {

using dgmap::DirTree;
using dgmap::ReportEnd;
using dirgauge::testing::FixtureTree;
using dirgauge::testing::RunOptions;
using dirgauge::testing::RunProgram;

// Every folder of `relative` (a/b/c), from the top down.
void Dirs(const FixtureTree& tree, const std::string& relative) {
  for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
    tree.Dir(relative.substr(0, slash));
  tree.Dir(relative);
}

struct Read {
  DirTree tree;
  ReportEnd end;
};

// The reader on `text`, through a real stream as the program reads it.
Read ReadText(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
  std::rewind(stream);
  Read read;
  dgmap::LineSource source(stream);
  read.end = dgmap::ReadReport(source, read.tree);
  EXPECT_EQ(std::fclose(stream), 0);
  return read;
}

struct Program {
  const char* name;
  const char* path;
  const dirgauge::report_format::EditionFormat& format;
};

const Program kPrograms[] = {
    {"dirgauge", DIRGAUGE_PATH, dirgauge::report_format::kDirgauge},
    {"dirgauge16", DIRGAUGE16_PATH, dirgauge::report_format::kDirgauge16},
};

std::string Report(const Program& program, const std::string& base, const std::string& cwd = "") {
  RunOptions options;
  options.cwd = cwd;
  auto run = RunProgram(program.path, {base}, options);
  EXPECT_EQ(run.status, 0) << program.name << " " << base << ": " << run.err;
  return run.out;
}

// Every directory the test suite's own report reader finds, the map's
// reader finds too, with the same depth, path, bytes and shares.
void ExpectSameDirectories(const Program& program, const std::string& text, const Read& read) {
  const auto expected = dirgauge::testing::ReadReportLines(text, program.format);
  ASSERT_EQ(expected.fault, "");
  ASSERT_EQ(read.tree.size(), expected.lines.size());
  for (std::size_t i = 0; i < read.tree.size(); ++i) {
    SCOPED_TRACE("directory " + std::to_string(i) + " " + expected.lines[i].path);
    EXPECT_EQ(read.tree.depth(i), expected.lines[i].depth);
    EXPECT_EQ(read.tree.path(i), expected.lines[i].path);
    EXPECT_EQ(read.tree.bytes(i), expected.lines[i].size);
    EXPECT_EQ(read.tree.rel(i), expected.lines[i].rel);
    EXPECT_EQ(read.tree.abs(i), expected.lines[i].abs);
  }
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Fixtures that each make the report harder to read back in one way.
struct TreeCase {
  const char* what;
  void (*build)(const FixtureTree&);
  bool windows_base;  // give the base as C:\... with backslashes
};

const TreeCase kTrees[] = {
    {"odd names: blanks at either end, ?, UTF-8, invalid UTF-8, markup, a backslash",
     [](const FixtureTree& t) {
       for (const char* name : {" lead", "trail ", "  both  ", "q?x", "\xC3\xA9t\xC3\xA9", "bad\xFF\xFE",
                                "<img src=x onerror=alert(1)>", "back\\slash", "\"'&", "{{x}}", "a\tb"}) {
         t.Dir(name);
         t.File(std::string(name) + "/f", 10);
       }
       t.Dir("trail /inner ");
       t.File("trail /inner /g", 5);
     },
     false},
    {"a child holding every byte (100.00 % shifts its line) and empty directories",
     [](const FixtureTree& t) {
       Dirs(t, "all/of/it");
       t.File("all/of/it/f", 12345);
       t.Dir("all/empty");
       t.Dir("none");
     },
     false},
    {"a tree a few levels deep with files at every level",
     [](const FixtureTree& t) {
       t.Chain("", 12, "level");
       std::string path;
       for (int i = 0; i < 12; ++i) {
         path += "level/";
         t.File(path + "f", 100 + i);
       }
     },
     false},
    {"a base with a drive letter and backslashes",
     [](const FixtureTree& t) {
       Dirs(t, "sub/deeper");
       t.File("sub/deeper/f", 700);
     },
     true},
};

TEST(ReportReader, RecoversEveryDirectoryOfRealReports) {
  for (const Program& program : kPrograms) {
    for (const TreeCase& tree : kTrees) {
      SCOPED_TRACE(std::string(program.name) + ": " + tree.what);
      FixtureTree fixture("dgmap-");
      tree.build(fixture);
      std::string base = fixture.Root();
      if (tree.windows_base) {
        for (char& c : base)
          if (c == '/') c = '\\';
        base.insert(0, "C:");
      }
      const std::string text = Report(program, base);
      const Read read = ReadText(text);
      EXPECT_TRUE(read.end.complete) << read.end.reason;
      ASSERT_NE(read.tree.facts().edition, nullptr);
      EXPECT_EQ(read.tree.facts().edition->name, program.name);
      EXPECT_EQ(read.tree.facts().base, base);
      ExpectSameDirectories(program, text, read);

      // The same report with LF line ends (as an editor may save it).
      const Read unix = ReadText(WithoutCarriageReturns(text));
      EXPECT_TRUE(unix.end.complete);
      ASSERT_EQ(unix.tree.size(), read.tree.size());
      for (std::size_t i = 0; i < read.tree.size(); ++i) EXPECT_EQ(unix.tree.path(i), read.tree.path(i));
    }
  }
}

TEST(ReportReader, KeepsSharesWiderThanTheirColumn) {
  // The DOS edition counts at most 2,147,450,880 bytes of capacity, so a
  // sparse file of 4 GiB is a share of the drive of about 200 %.
  FixtureTree fixture("dgmap-");
  Dirs(fixture, "big");
  fixture.File("big/f", std::int64_t{4} << 30);
  const std::string text = Report(kPrograms[1], fixture.Root());
  const Read read = ReadText(text);
  ASSERT_EQ(read.tree.size(), 2u);
  EXPECT_GT(std::stod(std::string(read.tree.abs(1))), 100.0);
  EXPECT_EQ(read.tree.rel(1), "100.00");
  ExpectSameDirectories(kPrograms[1], text, read);
}

TEST(ReportReader, KeepsNegativeSharesAsPrinted) {
  // A failed capacity query makes every share negative, down to -0.00.
  const std::string text =
      "Dirgauge2 - Dirgauge for DOS \r\n-- x ------\r\n\r\n base directory B\r\n\r\n"
      "bytes       %rel   %abs    directory            \r\nabsolute\r\n"
      "---------------------------------------------------------\r\n"
      "      5000  0.00% -500000.00%   B\r\n"
      "         0  0.00% -0.00%     B\\E\r\n"
      "---------------------------------------------------------\r\n";
  const Read read = ReadText(text);
  ASSERT_TRUE(read.end.complete);
  EXPECT_EQ(read.tree.abs(0), "-500000.00");
  EXPECT_EQ(read.tree.abs(1), "-0.00");
  EXPECT_EQ(read.tree.path(1), "B\\E");
}

// A report cut anywhere keeps every directory whose line is whole, and no
// other; the directories it keeps are the first ones of the whole report.
void ExpectPrefixOf(const Read& whole, const Read& cut, std::size_t want_directories) {
  EXPECT_FALSE(cut.end.complete);
  EXPECT_FALSE(cut.end.reason.empty());
  ASSERT_EQ(cut.tree.size(), want_directories) << cut.end.reason;
  for (std::size_t i = 0; i < cut.tree.size(); ++i) {
    EXPECT_EQ(cut.tree.path(i), whole.tree.path(i));
    EXPECT_EQ(cut.tree.bytes(i), whole.tree.bytes(i));
  }
}

TEST(ReportReader, StopsWhereACutReportStops) {
  FixtureTree fixture("dgmap-");
  for (int i = 0; i < 40; ++i) {
    Dirs(fixture, "d" + std::to_string(i) + "/sub");
    fixture.File("d" + std::to_string(i) + "/sub/f", 1000 + i);
  }
  const std::string text = Report(kPrograms[0], fixture.Root());
  const Read whole = ReadText(text);
  ASSERT_EQ(whole.tree.size(), 81u);
  const std::size_t body_start = [&] {
    std::size_t at = 0;
    for (int line = 0; line < 8; ++line) at = text.find('\n', at) + 1;
    return at;
  }();
  // The byte offset where line `k` of the body (counted from 0) begins.
  const auto line_start = [&](std::size_t k) {
    std::size_t at = body_start;
    for (std::size_t i = 0; i < k; ++i) at = text.find('\n', at) + 1;
    return at;
  };
  const std::size_t mid_line = line_start(30) + 20;

  struct Cut {
    const char* what;
    std::string text;
    std::size_t directories;
  };
  const std::vector<Cut> cuts = {
      {"half a last line", text.substr(0, mid_line), 30},
      {"cut right after a line end", text.substr(0, line_start(30)), 30},
      {"cut inside a line end", text.substr(0, line_start(30) - 1), 29},
      {"no closing rule", text.substr(0, line_start(81)), 81},
      {"a run-time error where the output stood", text.substr(0, mid_line) + "Runtime error 101 at 0000:0274.\r\n", 30},
      {"a run-time error after a whole line", text.substr(0, line_start(30)) + "Runtime error 203 at 0000:0026.\r\n",
       30},
      {"a stop message of standard error in the same file, inside a line",
       text.substr(0, mid_line) + "\r\nOut of memory!\r\n", 30},
      {"a stop message after a whole line", text.substr(0, line_start(30)) + "\r\nStack Overflow!\r\n", 30},
      {"a failed write's message",
       text.substr(0, mid_line) + "\r\nCannot write the report: No space left on device\r\n", 30},
      {"cut inside the header", text.substr(0, 100), 0},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    ExpectPrefixOf(whole, ReadText(cut.text), cut.directories);
  }
}

TEST(ReportReader, ReadsWhatTheDosEditionLeavesWhenItStops) {
  // 26 levels stop the DOS edition with run-time error 202 after its
  // header; into a file only the header's full 128-byte blocks come first.
  // The report goes beside the tree, in a folder of the test's own, so
  // that it is removed with it whatever the test finds.
  FixtureTree folder("dgmap-");
  folder.Dir("deep");
  folder.Chain("deep", 26, "L");
  RunOptions options;
  options.stdout_path = folder.Path("202.txt");
  auto run = RunProgram(DIRGAUGE16_PATH, {folder.Path("deep")}, options);
  ASSERT_EQ(run.status, 202);
  std::FILE* file = std::fopen(options.stdout_path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string text;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
  EXPECT_EQ(std::fclose(file), 0);
  const Read read = ReadText(text);
  EXPECT_FALSE(read.end.complete);
  EXPECT_EQ(read.tree.size(), 0u);
  EXPECT_NE(read.end.reason.find("Runtime error 202"), std::string::npos) << read.end.reason;
  ASSERT_NE(read.tree.facts().edition, nullptr);
  EXPECT_EQ(read.tree.facts().edition->name, "dirgauge16");
}

// A full disk can cut the header anywhere, and what the program writes
// after the cut may be cut short in turn: dirgauge16's run-time error,
// written where its output stood, or dirgauge's stop message from standard
// error saved into the same file, which begins with a line end of its own.
TEST(ReportReader, AHeaderCutAnywhereIsAReportThatStopsEarly) {
  FixtureTree fixture("dgmap-");
  fixture.Dir("sub");
  const std::string kStops[] = {"\r\nCannot write the report: No space left on device\r\n",
                                "Runtime error 101 at 0000:0274.\r\n"};
  for (std::size_t p = 0; p < 2; ++p) {
    const Program& program = kPrograms[p];
    SCOPED_TRACE(program.name);
    const std::string text = Report(program, fixture.Root());
    std::size_t header_end = 0;
    for (int line = 0; line < 8; ++line) header_end = text.find('\n', header_end) + 1;
    const std::size_t title_end = text.find('\n') + 1;
    const std::string& stop = kStops[p];
    std::vector<std::string> failed;
    std::size_t tried = 0;
    // Of the message: nothing, its first bytes, half, all but its line
    // end, all but its last byte, all. (dirgauge's, cut right after the
    // line end it begins with, leaves the piece before it a whole line,
    // which is read as one: a header line that is only the start of the
    // one expected is refused.)
    std::vector<std::size_t> kept_bytes = {0, 1, 2, 3, stop.size() / 2, stop.size() - 2, stop.size() - 1, stop.size()};
    if (stop.starts_with("\r\n")) std::erase(kept_bytes, 2);
    for (std::size_t cut = 1; cut <= header_end; ++cut) {
      for (const std::size_t kept : kept_bytes) {
        ++tried;
        std::string tail;
        for (const char c : stop.substr(0, kept)) tail += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        const std::string what = "cut after byte " + std::to_string(cut) + ", then \"" + tail + "\"";
        try {
          const Read read = ReadText(text.substr(0, cut) + stop.substr(0, kept));
          if (read.end.complete || read.tree.size() != 0 || read.end.reason.empty())
            failed.push_back(what + ": read as complete or with directories");
          else if (cut >= title_end &&
                   (read.tree.facts().edition == nullptr || read.tree.facts().edition->name != program.name))
            failed.push_back(what + ": the wrong edition");
        } catch (const dgmap::ReportError& error) {
          failed.push_back(what + ": line " + std::to_string(error.line()) + " expected " + error.expected());
        }
      }
    }
    EXPECT_EQ(failed.size(), 0u) << "of " << tried << "; the first: " << (failed.empty() ? "" : failed.front());
  }
}

// The case as a user meets it: 27 levels stop dirgauge16 with run-time
// error 202, and a file-size limit of 150 bytes keeps its first block of
// 128 and the start of the message.
TEST(ReportReader, MapsADosReportCutInsideItsHeaderAsIncomplete) {
  FixtureTree deep("dgmap-");
  deep.Chain("", 27, "L");
  for (const long limit : {130L, 150L}) {
    SCOPED_TRACE(limit);
    RunOptions options;
    options.stdout_path = deep.Path("r.txt");
    options.file_size_limit = limit;
    options.cwd = deep.Root();
    auto run = RunProgram(DIRGAUGE16_PATH, {"."}, options);
    ASSERT_EQ(run.status, 202);
    auto map = RunProgram(DIRGAUGE_MAP_PATH, {deep.Path("r.txt"), "-o", deep.Path("map.html")});
    EXPECT_EQ(map.status, 1) << map.err;
    std::FILE* page = std::fopen(deep.Path("map.html").c_str(), "rb");
    ASSERT_NE(page, nullptr);
    std::string html(1 << 20, '\0');
    html.resize(std::fread(html.data(), 1, html.size(), page));
    EXPECT_EQ(std::fclose(page), 0);
    EXPECT_NE(html.find("\"edition\":\"dirgauge16\""), std::string::npos);
    EXPECT_NE(html.find("\"complete\":false"), std::string::npos);
  }
}

TEST(ReportReader, ReadsAReportCutByAFullDisk) {
  // A file-size limit cuts both editions' reports at a block boundary.
  FixtureTree fixture("dgmap-");
  for (int i = 0; i < 60; ++i) fixture.Dir("directory-with-a-long-name-" + std::to_string(i));
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Read whole = ReadText(Report(program, fixture.Root()));
    RunOptions options;
    options.stdout_path = fixture.Root() + "-full.txt";
    options.file_size_limit = 2048;
    auto run = RunProgram(program.path, {fixture.Root()}, options);
    EXPECT_NE(run.status, 0);
    std::FILE* file = std::fopen(options.stdout_path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(std::remove(options.stdout_path.c_str()), 0);
    const Read cut = ReadText(text);
    EXPECT_FALSE(cut.end.complete);
    ASSERT_GT(cut.tree.size(), 0u);
    ASSERT_LT(cut.tree.size(), whole.tree.size());
    for (std::size_t i = 0; i < cut.tree.size(); ++i) EXPECT_EQ(cut.tree.path(i), whole.tree.path(i));
  }
}

}  // namespace
