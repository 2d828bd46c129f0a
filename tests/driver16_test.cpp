// The DOS edition's driver on an in-memory drive: its report, its stops and
// the heap and stack budgets that bound its trees.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dirgauge16/dirgauge16.h"
#include "dirgauge16/runtime_error.h"
#include "tests/support/dos_ending.h"
#include "tests/support/memory_platform.h"
#include "tests/support/memory_trees.h"
#include "tests/support/reference_report.h"

namespace dirgauge::testing {
namespace {

// Runs the DOS edition's main routine against a drive held in memory and compares its output, exit
// status and run-time error message with expected text. A test fills a Drive with directories,
// files, a capacity or a forced failure, then calls Run, which builds the arguments and returns
// how the run ended. The report itself collects in the memory platform and is read back through
// Out. One fixed tree and its expected report, kGolden, serve many of the tests, and byte offsets
// into that text choose the statement whose write is to fail. Everything is read from handle 1,
// the standard output.
constexpr int kOut = 1;

// The same rule closes both the header and the report, so in kGolden find gives the header's
// eighth line and rfind gives the last line.
const std::string kRule = testing::ReferenceRule16();

// A drive of 1,024,000 bytes holding 40,960.
const std::string kGolden =
    "Dirgauge2 - Dirgauge for DOS \r\n"
    "-- DOS edition, rebuilt by the dirgauge team ------------\r\n"
    "\r\n"
    " base directory C:\\\r\n"
    "\r\n"
    "bytes       %rel   %abs    directory            \r\n"
    "absolute\r\n"
    "---------------------------------------------------------\r\n"
    "     40960  0.00%  4.00%   C:\r\n"
    "     10240 25.00%  1.00%     C:\\DOS\r\n"
    "      5120 50.00%  0.50%       C:\\DOS\\UTIL\r\n"
    "     20480 50.00%  2.00%     C:\\GAMES\r\n"
    "---------------------------------------------------------\r\n";

// The capacity is the product of the last three values: 1000 clusters of 512 bytes times 2 sectors
// make 1,024,000 bytes. The shares in kGolden depend on it: 40,960 bytes are 4.00% of the drive,
// and C:\DOS with 10,240 is 1.00% of the drive but 25.00% of its parent. Changing a value here
// means working out the %abs column again.
constexpr dfree kDrive{0, 1000, 512, 2};

// One run's drive: the memory platform, seen through Watched.
struct Drive {
  // A new drive has a root and a capacity, so a run on it can complete. A test that needs another
  // capacity sets it again before Run.
  Drive() {
    memory.AddRoot("C:");
    memory.SetCapacity(kDrive);
  }
  void AddGoldenTree() { testing::AddGoldenTree(memory); }
  // A chain of `levels` directories below the root.
  void AddChain(int levels) {
    std::string path = "C:";
    // The path grows in place, so each directory is added after its parent: C:\D, then C:\D\D. The
    // root is not counted in levels, so 25 levels make 26 report lines.
    for (int level = 0; level < levels; ++level) memory.AddDirectory(path += "\\D");
  }
  void AddFlat(int children) {
    // The digit after D keeps these names apart from the plain D that starts a chain, so both can
    // be built on one drive without sharing a directory.
    for (int child = 0; child < children; ++child) memory.AddDirectory("C:\\D" + std::to_string(child));
  }
  // Takes the arguments without the program name, which it puts first itself. argv only points
  // into the strings of args, which stay alive until the run is over. Output is added to what the
  // drive already holds, so a test that runs the same drive twice must skip the earlier text.
  Ending Run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"dirgauge16"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return Finish([&] { return RunDirgauge16(host, static_cast<int>(argv.size()), argv.data()); }, host);
  }
  const std::string& Out() { return memory.Output(kOut); }

  MemoryPlatform memory;
  // Has to stay below memory: members are initialized in the order of their declaration, and this
  // one is built from memory.
  Watched host{memory};
};

TEST(Driver16, ReportsTheDriveByteForByte) {
  Drive drive;
  drive.AddGoldenTree();
  const Ending ending = drive.Run({"C:\\"});
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(drive.Out(), kGolden);
}

// Splits at each CR LF and keeps blank lines, so indexes match the report: 0 to 7 are the header,
// 3 the base directory and 8 the root's line. Text after the last CR LF is dropped, so "a\r\nb"
// gives only "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The header shows the base as typed or found; only a drive root loses its
// separator for the scan.
TEST(Driver16, FindsTheBaseDirectoryAndCutsOnlyADriveRoot) {
  Drive drive;
  drive.AddGoldenTree();
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> current;
    std::string shown;
    std::string root_line;
  };
  const std::string kRootC = "     40960  0.00%  4.00%   C:";
  const std::string kRootDos = "     10240  0.00%  1.00%   C:\\DOS";
  const std::string kEmpty = "         0  0.00%  0.00%   ";
  const Case cases[] = {
      {{"C:\\"}, "C:\\DOS", "C:\\", kRootC},  // an argument wins over the current directory
      {{"C:/"}, "C:\\", "C:/", kRootC},
      {{"C:"}, "C:\\", "C:", kRootC},
      {{}, "C:\\", "C:\\", kRootC},
      {{}, "C:\\DOS", "C:\\DOS", kRootDos},
      {{}, std::nullopt, "C:\\", kRootC},  // no current directory: the drive's root
      {{"C:\\DOS more"}, "C:\\", "C:\\DOS", kRootDos},
      {{"abc"}, "C:\\", "abc", kEmpty + "abc"},  // three characters, but no root
      {{"ab\\"}, "C:\\", "ab\\", kEmpty + "ab\\"},
      {{"ab\x7f"}, "C:\\", "ab?", kEmpty + "ab?"},  // control bytes never reach the terminal
      {{"C:\\NOWHERE"}, "C:\\", "C:\\NOWHERE", kEmpty + "C:\\NOWHERE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument, in " + c.current.value_or("?") : c.args[0]);
    drive.memory.SetCurrentDirectory(c.current);
    // All cases share one drive and its output keeps growing, so the length before the run marks
    // where this case's report starts.
    const std::size_t before = drive.Out().size();
    EXPECT_EQ(drive.Run(c.args).status, 0);
    const std::vector<std::string> lines = Lines(drive.Out().substr(before));
    // The shortest complete report has ten lines: eight of header, one for the base and the
    // closing rule. The check also keeps the indexes below in range.
    ASSERT_GE(lines.size(), 10U);
    EXPECT_EQ(lines[3], " base directory " + c.shown);
    EXPECT_EQ(lines[8], c.root_line);
  }
}

TEST(Driver16, SharesOfTheCapacityAsDosReportsIt) {
  struct Case {
    const char* what;
    std::optional<dfree> drive;
    std::int64_t bytes;
    std::string root_line;
  };
  // With -1 as the capacity, 5 bytes come to 5 / -1 * 100 = -500.00%. The largest drive holds
  // 65,535 * 512 * 64 = 2,147,450,880 bytes, and the total is one and a half times that, hence
  // 150.00%. That total also exceeds what a signed 32-bit number can hold.
  const Case cases[] = {
      {"a failed query is a drive of -1 bytes", std::nullopt, 5, "         5  0.00% -500.00%   C:"},
      {"an empty root stays at 0 even then", std::nullopt, 0, "         0  0.00%  0.00%   C:"},
      {"totals past 32 bits, on the largest DOS drive", dfree{0, 65535, 512, 64}, 3'221'176'320,
       "3221176320  0.00% 150.00%   C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive;
    drive.memory.SetCapacity(c.drive);
    // Without bytes no file is added at all, so that case covers a root with nothing in it.
    if (c.bytes != 0) drive.memory.AddFile("C:\\BIG.DAT", c.bytes);
    EXPECT_EQ(drive.Run({"C:\\"}).status, 0);
    const std::vector<std::string> lines = Lines(drive.Out());
    ASSERT_GE(lines.size(), 9U);
    EXPECT_EQ(lines[8], c.root_line);
  }
}

// The DOS program's heap held 2,214 directories and its stack 25 levels
// below the base; one more stops the run after the header. Into a file only
// the full 128-byte blocks of the header made it before the message.
TEST(Driver16, StopsDuringTheScanWhereDosStopped) {
  struct Case {
    const char* what;
    std::function<void(Drive&)> build;
    int status;
    CodePlace place;
    std::size_t lines;  // report lines of a complete run
  };
  // The counts include the root, which is why AddFlat(2213) makes 2,214 directories. Cases that
  // stop leave the line count at 0, since it is read only for status 0.
  const Case cases[] = {
      {"25 levels", [](Drive& t) { t.AddChain(25); }, 0, {}, 26},
      {"26 levels", [](Drive& t) { t.AddChain(26); }, 202, place::kScanStackCheck, 0},
      {"2,214 directories", [](Drive& t) { t.AddFlat(2213); }, 0, {}, 2214},
      {"2,215 directories", [](Drive& t) { t.AddFlat(2214); }, 203, place::kNewNode, 0},
      {"a deep and wide tree of 2,215",
       [](Drive& t) {
         // 20 levels and 2,194 children make 2,215 directories with the root. The chain stays
         // under the 25 levels the stack allows, so only the heap can stop this run.
         t.AddChain(20);
         t.AddFlat(2194);
       },
       203, place::kNewNode, 0},
      {"a drive of 0 bytes",
       [](Drive& t) {
         t.memory.SetCapacity(dfree{0, 0, 512, 2});
       },
       200, place::kCapacityShare, 0},
      {"clusters of 64 KB overflow 16 bits",
       [](Drive& t) {
         // A cluster of 512 * 128 = 65,536 bytes is 0 in 16 bits, so the capacity comes to 0
         // despite the 9 clusters and the expected stop is that of a drive of 0 bytes.
         t.memory.SetCapacity(dfree{0, 9, 512, 128});
       },
       200, place::kCapacityShare, 0},
  };
  for (const Case& c : cases) {
    for (HandleKind kind : {HandleKind::kFileOrPipe, HandleKind::kCharacterDevice}) {
      const bool device = kind == HandleKind::kCharacterDevice;
      SCOPED_TRACE(std::string(c.what) + (device ? " on the console" : " into a file"));
      Drive run;
      run.memory.SetHandleKind(kind);
      c.build(run);
      const Ending ending = run.Run({"C:\\"});
      EXPECT_EQ(ending.status, c.status);
      const std::string header = testing::ReferenceHeader16("C:\\");
      if (c.status == 0) {
        // Eight header lines, one line for each directory and the closing rule.
        EXPECT_EQ(Lines(run.Out()).size(), 8 + c.lines + 1);
        EXPECT_EQ(run.Out().substr(run.Out().size() - kRule.size()), kRule);
        continue;
      }
      const std::string message = RunErrorMessage(c.status, c.place);
      EXPECT_EQ(ending.message, message);
      // The integer division rounds down to whole blocks: this header has 234 bytes, so a file
      // holds the first 128 and the message follows directly, in the middle of a header line. The
      // console has all 234.
      EXPECT_EQ(run.Out(), (device ? header : header.substr(0, header.size() / 128 * 128)) + message);
    }
  }
}

// A host without the memory to prepare the run stops it as the host's
// memory running out later does, before the report has begun.
TEST(Driver16, AHostWithoutMemoryForTheRunStopsBeforeTheReport) {
  Drive run;
  run.AddGoldenTree();
  run.host.prepared = HostStatus::kOutOfMemory;
  const Ending ending = run.Run({"C:\\"});
  const std::string message = RunErrorMessage(kRunErrorHeapOverflow, place::kHostMemory);
  EXPECT_EQ(ending.status, kRunErrorHeapOverflow);
  EXPECT_EQ(ending.message, message);
  // The message is the whole output, so not even the first header line was written.
  EXPECT_EQ(run.Out(), message);
}

TEST(Driver16, AFailedWriteStopsAtTheStatementThatMadeIt) {
  struct Case {
    const char* what;
    HandleKind kind;
    std::size_t fail_after;
    int error;
    int status;
    CodePlace place;
  };
  const HandleKind kDevice = HandleKind::kCharacterDevice;
  // Offsets into kGolden pick the statement to fail. Within a report line the size takes 11 bytes
  // and the share of the parent 7, so the shares start at 11 and 18; the byte before the path is
  // the last blank of the indentation.
  const std::size_t dos_line = kGolden.find("     10240");
  const std::size_t dos_path = kGolden.find("C:\\DOS\r\n");
  // All but the last case use the console, where each statement is a write of its own and the
  // error number becomes the status. In the last, the full blocks of the file succeed, the
  // remainder fails at the close with error 0, and the status is 101.
  const Case cases[] = {
      {"header line 1", kDevice, 0, 6, 6, place::kHeaderLine[0]},
      {"header line 4", kDevice, kGolden.find(" base"), 5, 5, place::kHeaderLine[3]},
      {"header line 8", kDevice, kGolden.find(kRule), 5, 5, place::kHeaderLine[7]},
      {"a size", kDevice, dos_line, 5, 5, place::kWriteSize},
      {"the share of the parent", kDevice, dos_line + 11, 5, 5, place::kWriteShareOfParent},
      {"the share of the drive", kDevice, dos_line + 18, 5, 5, place::kWriteShareOfDrive},
      {"a blank of the indentation", kDevice, dos_path - 1, 5, 5, place::kWriteIndentBlank},
      {"a path", kDevice, dos_path, 5, 5, place::kWritePath},
      {"the closing rule", kDevice, kGolden.rfind(kRule), 5, 5, place::kClosingRule},
      {"the close of a file", HandleKind::kFileOrPipe, kGolden.size() / 128 * 128, 0, 101, place::kCloseReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive run;
    run.AddGoldenTree();
    run.memory.SetHandleKind(c.kind);
    run.memory.FailWrites(kOut, c.fail_after, c.error);
    const Ending ending = run.Run({"C:\\"});
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending.message, RunErrorMessage(c.status, c.place));
    // The output ends exactly where writing began to fail, so the message is not in it and has to
    // be checked through the ending.
    EXPECT_EQ(run.Out(), kGolden.substr(0, c.fail_after));
  }
}

// What the host is asked to write, write by write: on the console each
// statement at once, into a file only whole blocks and the rest at the close.
TEST(Driver16, TheConsoleGetsEveryStatementTheFileEveryBlock) {
  Drive console;
  console.AddGoldenTree();
  console.memory.SetHandleKind(HandleKind::kCharacterDevice);
  ASSERT_EQ(console.Run({"C:\\"}).status, 0);
  const std::vector<std::size_t> header = {31, 59, 2, 21, 2, 50, 10, 59};
  // The size, the two shares, two single blanks of indentation, and C: with its line end: 31 bytes
  // in six writes.
  const std::vector<std::size_t> root_line = {11, 7, 7, 1, 1, 4};
  std::vector<std::size_t> expected = header;
  expected.insert(expected.end(), root_line.begin(), root_line.end());
  const std::vector<std::size_t>& writes = console.memory.Writes(kOut);
  ASSERT_GE(writes.size(), expected.size());
  // Only the header and the root's line are compared, 14 writes in all; the later lines are left
  // out.
  EXPECT_EQ(std::vector<std::size_t>(writes.begin(), writes.begin() + static_cast<long>(expected.size())), expected);

  Drive file;
  file.AddGoldenTree();
  ASSERT_EQ(file.Run({"C:\\"}).status, 0);
  EXPECT_EQ(file.Out(), kGolden);
  const std::size_t full = kGolden.size() / 128;
  std::vector<std::size_t> blocks(full, 128);
  // The report has 444 bytes, so this is three blocks of 128 and a last write of 60. A golden text
  // that filled its last block exactly would put a 0 here.
  blocks.push_back(kGolden.size() % 128);
  EXPECT_EQ(file.memory.Writes(kOut), blocks);
}

// The place in a run-time error tells the user which operation stopped the
// run: every stop a run can reach names a place of its own, and the places
// follow the program's parts in order (the scan, the writer, the main
// block).
TEST(RunError, EveryStopOfARunNamesAPlaceOfItsOwnInProgramOrder) {
  struct Stop {
    std::string what;
    std::function<void(Drive&)> bend;
  };
  // The console is needed because there each statement reaches the host by itself, so an offset
  // selects one statement. The offset is captured by value, since the returned function is called
  // long after this one has returned.
  const auto fail_write_at = [](std::size_t at) {
    return [at](Drive& d) {
      d.memory.SetHandleKind(HandleKind::kCharacterDevice);
      d.memory.FailWrites(kOut, at, 5);
    };
  };
  const auto fail_first_search = [](HostStatus status) { return [status](Drive& d) { d.host.first_search = status; }; };
  const std::size_t dos_line = kGolden.find("     10240");
  const std::size_t dos_path = kGolden.find("C:\\DOS\r\n");
  // The order is that of the places in the program, not of the moments at which a run stops: the
  // header lines come after the scan and the report lines. A new stop must be inserted where its
  // place belongs, or the comparison below fails.
  std::vector<Stop> stops = {
      {"the stack", [](Drive& d) { d.AddChain(26); }},
      {"the heap", [](Drive& d) { d.AddFlat(2214); }},
      {"no descriptor left", fail_first_search(HostStatus::kOutOfDescriptors)},
      {"a drive of 0 bytes",
       [](Drive& d) {
         d.memory.SetCapacity(dfree{0, 0, 512, 2});
       }},
      {"a size", fail_write_at(dos_line)},
      {"the share of the parent", fail_write_at(dos_line + 11)},
      {"the share of the drive", fail_write_at(dos_line + 18)},
      {"a blank of the indentation", fail_write_at(dos_path - 1)},
      {"a path", fail_write_at(dos_path)},
  };
  // start moves past the next CR LF each time, giving the offsets 0, 31, 90, 92 and so on, the
  // first byte of each header line.
  for (std::size_t line = 0, start = 0; line < 8; ++line, start = kGolden.find("\r\n", start) + 2) {
    stops.push_back({"header line " + std::to_string(line + 1), fail_write_at(start)});
  }
  stops.push_back({"the host's memory", fail_first_search(HostStatus::kOutOfMemory)});
  stops.push_back({"the closing rule", fail_write_at(kGolden.rfind(kRule))});
  stops.push_back({"the close of a file", [](Drive& d) { d.memory.FailWrites(kOut, kGolden.size() / 128 * 128, 0); }});

  std::optional<unsigned> previous;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    Drive run;
    run.AddGoldenTree();
    stop.bend(run);
    const Ending ending = run.Run({"C:\\"});
    int number = -1;
    unsigned segment = 0;
    unsigned offset = 0;
    ASSERT_EQ(std::sscanf(ending.message.c_str(), "Runtime error %3d at %4X:%4X.", &number, &segment, &offset), 3)
        << ending.message;
    EXPECT_EQ(ending.status, number);
    // Building the message again from the parsed numbers and comparing the whole text also catches
    // what sscanf accepts or ignores, such as other padding or text after the address.
    EXPECT_EQ(ending.message,
              RunErrorMessage(number, {static_cast<std::uint16_t>(segment), static_cast<std::uint16_t>(offset)}));
    // The segment goes into the upper 16 bits, so places compare by segment first and by offset
    // within it: 1:2 becomes 65,538.
    const unsigned place = segment << 16 | offset;
    if (previous) {
      // Strictly greater, so two stops that share a place fail just as two in the wrong order do.
      EXPECT_GT(place, *previous) << "the place of the stop before it, or an earlier one";
    }
    previous = place;
  }
}

}  // namespace
}  // namespace dirgauge::testing
