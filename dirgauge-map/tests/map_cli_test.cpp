// dirgauge-map as a user runs it: what it writes for a report, what it says
// for a file that is not one, and that a failed run leaves nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_program.h"
#include "tests/support/run_user.h"
#include "tests/support/terminal_run.h"

namespace {

using dirgauge::testing::FixtureTree;
using dirgauge::testing::RunOptions;
using dirgauge::testing::RunProgram;
using dirgauge::testing::RunUser;
using dirgauge::testing::UserWhoCannotRead;

// Reads in binary mode, so the \r\n line ends arrive unchanged. A file that cannot be opened gives
// the same empty string as an empty one.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates a file that is already there, which keeps its mode and its hard links. The temporary
// stream closes at the end of the statement, so the bytes are in the file before a program is run
// on it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Leaves out just "." and "..", so a temporary file with a dotted name would show up too. A folder
// that cannot be opened gives an empty set, which matches none of the sets expected below.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;)
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
  if (dir != nullptr) closedir(dir);
  return names;
}

const std::string kHeader32 =
    "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n"
    "-- rebuilt for today's hosts by the dirgauge team --------\r\n\r\n"
    " base directory /t \r\n\r\n"
    "bytes       %rel   %abs   directory                        \r\n"
    "absolute                                                  \r\n"
    "----------------------------------------------------------\r\n";
// The same 58 dashes that end the header. This and kHeader32 must stay above kSmall, which is
// built from them at start-up in the order of definition.
const std::string kRule32 = "----------------------------------------------------------\r\n";

// A small report with known sizes: /t holds a (100 own bytes, and b with
// 300) and c (50).
const std::string kSmall = kHeader32 +
                           "       450  0.00%  0.00%   /t \r\n"
                           "       400 88.89%  0.00%     /t\\a \r\n"
                           "       300 75.00%  0.00%       /t\\a\\b \r\n"
                           "        50 11.11%  0.00%     /t\\c, d \r\n" +
                           kRule32;

// The test framework builds a new fixture object for each test, so each starts with a FixtureTree
// of its own. The tests rely on this when they compare the folder's whole content with the names
// they put there.
class MapCli : public ::testing::Test {
 protected:
  FixtureTree folder{"dgmap-cli-"};
  std::string In(const std::string& name) const { return folder.Path(name); }
};

// Runs each bad text through the page, both record formats and --top with an output named, since a
// bad report must be refused alike in each mode and before any output file exists.
TEST_F(MapCli, SaysWhereAFileIsNotAReportAndLeavesNothing) {
  struct Bad {
    const char* what;
    std::string text;
    std::string message;  // after "dirgauge-map: FILE:"
  };
  const std::vector<Bad> cases = {
      {"empty", "", "1: expected the title line of a dirgauge or dirgauge16 report"},
      {"some other text", "hello\nworld\n", "1: expected the title line of a dirgauge or dirgauge16 report"},
      {"binary bytes",
       std::string("\x7f"
                   "ELF\0\0\1\2\n",
                   9),
       "1: expected the title line"},
      {"a header, then no directory line", kHeader32 + "total 4\r\n",
       "9: expected a directory line (bytes, %rel, %abs, path) or the closing rule"},
      {"two levels down at once",
       kHeader32 + "       450  0.00%  0.00%   /t \r\n       400 88.89%  0.00%       /t\\a\\b \r\n",
       "10: expected at most one level deeper than the line before"},
      {"a path not below its parent",
       kHeader32 + "       450  0.00%  0.00%   /t \r\n       400 88.89%  0.00%     /u\\a \r\n",
       "10: expected a path made of its parent's path, \\ and a name"},
      {"a second base line", kHeader32 + "       450  0.00%  0.00%   /t \r\n       400 88.89%  0.00%   /u \r\n",
       "10: expected an indentation of two blanks a level below the base directory"},
      {"a share with three decimals", kHeader32 + "       450  0.000%  0.00%   /t \r\n",
       "9: expected a directory line"},
      {"text after the closing rule", kSmall + "more\r\n", "14: expected nothing after the closing rule"},
      {"the rule before any directory", kHeader32 + kRule32,
       "9: expected the base directory's line before the closing rule"},
      {"the other edition's rule in the header", kHeader32.substr(0, kHeader32.size() - 3) + "\r\n",
       "8: expected the rule of 58 dashes"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    Write(In("bad.txt"), bad.text);
    for (const auto& kind : std::vector<std::vector<std::string>>{{}, {"--csv"}, {"--json"}, {"--top", "3"}}) {
      std::vector<std::string> args = {In("bad.txt"), "-o", In("out")};
      args.insert(args.end(), kind.begin(), kind.end());
      auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
      EXPECT_EQ(run.status, 2);
      // rfind from position 0 can match at the very start or not at all, which makes this a prefix
      // test; a message in the table may therefore stop early.
      EXPECT_EQ(run.err.rfind("dirgauge-map: " + In("bad.txt") + ":" + bad.message, 0), 0u) << run.err;
      // The first line break must be the last character. Empty output would pass this test, since
      // npos equals 0 - 1 in size_t, but the prefix test above rejects it.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      // Neither the output nor a temporary file beside it may remain.
      EXPECT_EQ(Entries(folder.Root()), std::set<std::string>{"bad.txt"});
    }
  }
}

// Covers faults in the arguments themselves and, in the last two cases, faults that show when
// files are opened: an input that is missing and an output in a folder that does not exist. Both
// kinds end with status 2 and nothing on standard output.
TEST_F(MapCli, RefusesUsageErrorsWithStatus2) {
  Write(In("r.txt"), kSmall);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--frobnicate", In("r.txt")},
      {In("r.txt"), "--top"},
      {In("r.txt"), "--top", "0"},
      {In("r.txt"), "--top", "x"},
      {In("r.txt"), "--own"},
      {In("r.txt"), "--csv", "--json"},
      {In("r.txt"), In("r.txt"), In("r.txt"), "--metrics"},
      {In("missing.txt"), "-o", In("out")},
      {In("r.txt"), "-o", In("no/such/folder/out.html")},
  };
  for (const auto& args : cases) {
    // front() of an empty vector is undefined, so the run without arguments needs a label of its
    // own.
    SCOPED_TRACE(args.empty() ? "no arguments" : args.front() + " ...");
    auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("dirgauge-map: ", 0), 0u) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(Entries(folder.Root()), std::set<std::string>{"r.txt"});
  }
}

// Provokes a write error halfway through the page, first with no file at the target and then with
// one there.
TEST_F(MapCli, AFailedWriteLeavesNoFileBehind) {
  Write(In("r.txt"), kSmall);
  RunOptions options;
  options.file_size_limit = 1000;  // the page is far larger
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", In("map.html")}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write " + In("map.html")), std::string::npos) << run.err;
  // The bytes written before the limit was hit must be gone as well, under the target's name and
  // any temporary one.
  EXPECT_EQ(Entries(folder.Root()), std::set<std::string>{"r.txt"});

  // A file already there stays as it was.
  Write(In("map.html"), "old");
  // The same options, and so the same limit, apply again. That "old" survives shows that the
  // target is not truncated before the new page is complete.
  run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", In("map.html")}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Slurp(In("map.html")), "old");
}

TEST_F(MapCli, WritesToADeviceInPlaceAndNeverReplacesIt) {
  // A temporary file renamed over /dev/null would put a regular file in
  // the device's place (as root, in /dev).
  Write(In("r.txt"), kSmall);
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat facts {};
  ASSERT_EQ(stat("/dev/null", &facts), 0);
  // stat follows the path as it is now, so a regular file put in the device's place would fail
  // here.
  EXPECT_TRUE(S_ISCHR(facts.st_mode));

  // Writes to /dev/full fail for lack of space, so this run must notice the error and not end with
  // status 0.
  run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", "/dev/full"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot write /dev/full"), std::string::npos) << run.err;

  // The output is the folder itself. The run must fail without leaving a temporary file in it.
  run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", folder.Root()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Entries(folder.Root()), std::set<std::string>{"r.txt"});
}

// The file that -o replaces: its permission bits, and its owner where the
// caller may give the file away (root), come back on the new one, set
// before a byte is written; a new file gets the umask's mode.
TEST_F(MapCli, KeepsTheModeAndOwnerOfTheFileItReplaces) {
  Write(In("r.txt"), kSmall);
  struct Case {
    const char* what;
    mode_t existing;  // 0: no file there
    mode_t mask;
    mode_t want;
  };
  // An old file's mode wins over the umask: 0640 under 077 stays 0640, where applying the mask
  // would give 0600. With no old file the mode is 0666 less the mask, so 022 gives 0644 and 077
  // gives 0600. The 0444 file can be replaced because renaming over a file needs write permission
  // on the folder, not on the file.
  const std::vector<Case> cases = {
      {"a private file", 0600, 022, 0600},     {"a file for the group", 0640, 077, 0640},
      {"a read-only file", 0444, 022, 0444},   {"set-user-ID and sticky bits are not carried over", 07755, 022, 0755},
      {"a new file, umask 022", 0, 022, 0644}, {"a new file, umask 077", 0, 077, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)std::remove(In("out.csv").c_str());
    // The output of the case before has just been removed, so an existing mode of 0 really means
    // no file. chmod is needed after Write because the umask limits the mode of a newly created
    // file but not that set by chmod.
    if (c.existing != 0) {
      Write(In("out.csv"), "old");
      ASSERT_EQ(chmod(In("out.csv").c_str(), c.existing), 0);
    }
    // The umask belongs to the process and is inherited by the program it starts. It is put back
    // straight after the run, so that files the test writes later are not created under the case's
    // mask.
    const mode_t before = umask(c.mask);
    auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv", "-o", In("out.csv")});
    umask(before);
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat facts {};
    ASSERT_EQ(stat(In("out.csv").c_str(), &facts), 0);
    // 07777 drops the file type and keeps the set-ID and sticky bits, so a bit carried over from
    // 07755 would be seen.
    EXPECT_EQ(facts.st_mode & 07777, c.want) << std::oct << (facts.st_mode & 07777);
    EXPECT_EQ(Slurp(In("out.csv")).rfind("path,", 0), 0u);
  }

  // The cases above hold for any user; what follows needs chown to succeed.
  if (geteuid() != 0) return;  // giving a file away takes root
  Write(In("out.csv"), "old");
  // The file belongs to uid 65534 while the program runs as root, so a new file left with its
  // creator's owner would show uid 0 below.
  ASSERT_EQ(chown(In("out.csv").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(In("out.csv").c_str(), 0640), 0);
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv", "-o", In("out.csv")});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat facts {};
  ASSERT_EQ(stat(In("out.csv").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_uid, 65534u);
  EXPECT_EQ(facts.st_gid, 65534u);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);

  // A user who may not give it away still keeps its mode, and owns the new file.
  ASSERT_EQ(chmod(folder.Root().c_str(), 0777), 0);
  // Opening up the folder's own mode may not be enough: a parent folder that the user cannot
  // search still blocks the way. That is a limit of the machine, so the test is skipped, not
  // failed.
  if (UserWhoCannotRead(folder.Root()) == RunUser::kUnavailable) {
    GTEST_SKIP() << "running as root, but uid 65534 cannot reach " << folder.Root();
  }
  // The old file goes to root and keeps mode 0640, so this time the user running the program is
  // not its owner and cannot give the new file to root.
  ASSERT_EQ(chown(In("out.csv").c_str(), 0, 0), 0);
  RunOptions user;
  user.drop_privileges = true;
  run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv", "-o", In("out.csv")}, user);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(stat(In("out.csv").c_str(), &facts), 0);
  // The owner moves from 0 to 65534, which shows that a new file has taken the name, while its
  // mode is still that of the old one.
  EXPECT_EQ(facts.st_uid, 65534u);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"out.csv", "r.txt"}));
}

// A report is never changed: an output that is one of the reports read,
// under whatever name, is refused before anything is written.
TEST_F(MapCli, RefusesToWriteOverAReportItReads) {
  // The shell starts the program in this test, so under emulation the command text itself has to
  // name the emulator first.
  const std::string map = dirgauge::testing::kUnderEmulation
                              ? std::string(dirgauge::testing::kEmulator) + " " + DIRGAUGE_MAP_PATH
                              : std::string(DIRGAUGE_MAP_PATH);
  const std::set<std::string> files = {"r.txt", "old.txt", "hard.txt", "r-link.txt"};
  // Rebuilds the four names for each case. They are removed first because the links cannot be made
  // over existing names, and r.txt is written before hard.txt because a hard link needs a file to
  // point at. remove() on r-link.txt takes away the link, not the report.
  const auto set_up = [&] {
    for (const std::string& name : files) (void)std::remove(In(name).c_str());
    Write(In("r.txt"), kSmall);
    Write(In("old.txt"), kSmall);
    folder.HardLink("r.txt", "hard.txt");
    folder.Symlink("r-link.txt", In("r.txt"));
  };
  struct Case {
    const char* what;
    std::string command;  // for /bin/sh
  };
  // Single quotes keep blanks and special characters in the path from the shell; this holds as
  // long as the folder's path has no single quote of its own.
  const std::string r = "'" + In("r.txt") + "'";
  // Comparing path names would not be enough: the hard link and the symbolic link reach r.txt by
  // another name, and standard input and output have no name in the arguments at all. The last
  // case uses >> because > would let the shell empty the report before the program starts.
  const std::vector<Case> cases = {
      {"the report itself", map + " " + r + " -o " + r},
      {"records over the report", map + " " + r + " --csv -o " + r},
      {"a hard link to the report", map + " " + r + " --json -o '" + In("hard.txt") + "'"},
      {"the report read through a symbolic link", map + " '" + In("r-link.txt") + "' -o " + r},
      {"the newer of two reports", map + " '" + In("old.txt") + "' " + r + " -o " + r},
      {"the older of two reports", map + " " + r + " '" + In("old.txt") + "' -o " + r},
      {"the report on standard input", map + " - --top 3 -o " + r + " < " + r},
      {"standard output added to the report", map + " " + r + " --csv >> " + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_up();
    auto run = RunProgram("/bin/sh", {"-c", c.command});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("(a report is never changed)"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_TRUE(Slurp(In("r.txt")) == kSmall) << "the report was changed";
    // The set holds both links too, so replacing or dropping one of the names, or adding a
    // temporary one, is noticed.
    EXPECT_EQ(Entries(folder.Root()), files);
  }
}

// -o never follows a symbolic link, whatever it leads to: one planted in a
// shared folder could send the output into another's file or a device. A
// FIFO or a device named directly is written as it is.
TEST_F(MapCli, NeverWritesThroughOrOverASymbolicLink) {
  Write(In("r.txt"), kSmall);
  Write(In("theirs.txt"), "theirs");
  folder.Fifo("fifo");
  folder.Dir("folder");
  // The test reads the FIFO without waiting for a writer; the records fit
  // in its pipe.
  const int reader = open(In("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The read end must be open before the program runs, since opening a FIFO for writing waits for
  // a reader, or fails if told not to wait. O_NONBLOCK lets this open return although there is no
  // writer yet.
  ASSERT_GE(reader, 0);
  // Takes whatever is in the pipe and stops: read gives 0 when no writer is left and -1 when one
  // is open but nothing is waiting. Called after the program has ended, it returns the output in
  // full.
  const auto drain = [&] {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
  };
  struct Case {
    const char* what;
    std::string target;  // of the link
  };
  // The dangling link matters because a check that follows links would see no file there and treat
  // the output as new. The relative target is looked up from the folder that holds the link, so it
  // leads to theirs.txt as well.
  const std::vector<Case> cases = {
      {"a link to a regular file", In("theirs.txt")},
      {"a link to a FIFO", In("fifo")},
      {"a link to a device", "/dev/null"},
      {"a link to a folder", In("folder")},
      {"a dangling link", In("nothing-here")},
      {"a relative link", "theirs.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Symlink("link", c.target);
    auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv", "-o", In("link")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot write " + In("link") + ": it is a symbolic link"), std::string::npos) << run.err;
    char target[4096] = {};
    // readlink adds no terminating zero, so the buffer starts zeroed and its last byte is kept out
    // of reach. An unchanged target shows that the link was not replaced by a file of the same
    // name.
    EXPECT_EQ(readlink(In("link").c_str(), target, sizeof target - 1), static_cast<ssize_t>(c.target.size()));
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(Slurp(In("theirs.txt")), "theirs");
    // No bytes may have reached the FIFO, neither through the link to it nor in any other case.
    EXPECT_EQ(drain(), "");
    // For the dangling link, this also shows that nothing-here was not created.
    EXPECT_EQ(Entries(folder.Root()), (std::set<std::string>{"r.txt", "theirs.txt", "fifo", "folder", "link"}));
    // Frees the name, so that the next case can make its own link there.
    ASSERT_EQ(unlink(In("link").c_str()), 0);
  }

  // Named directly, the FIFO is a valid output. The program can finish before anything is read,
  // because the reader is still open and the pipe holds the records until drain() takes them.
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv", "-o", In("fifo")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drain().rfind("path,host_path,depth,total,own,rel,abs\r\n", 0), 0u);
  close(reader);
}

// Checks the exact bytes of each record format and of both --top tables for one report.
TEST_F(MapCli, WritesRecordsForOtherTools) {
  Write(In("r.txt"), kSmall);
  auto csv = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // Own bytes are a total less the totals of its direct children: /t has 450 - 400 - 50 = 0, a has
  // 400 - 300 = 100, and b, with no children, has its full 300. The path keeps the report's
  // backslashes while host_path joins with /, as the base begins with one. The comma in "c, d" is
  // what puts its two cells in quotes.
  EXPECT_EQ(csv.out,
            "path,host_path,depth,total,own,rel,abs\r\n"
            "/t,/t,0,450,0,0.00,0.00\r\n"
            "/t\\a,/t/a,1,400,100,88.89,0.00\r\n"
            "/t\\a\\b,/t/a/b,2,300,300,75.00,0.00\r\n"
            "\"/t\\c, d\",\"/t/c, d\",1,50,50,11.11,0.00\r\n");

  auto json = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // The same values as the CSV rows, with the shares still at two decimals. Each backslash of a
  // path is doubled by JSON's escaping, and the comma needs nothing inside a string.
  EXPECT_EQ(
      json.out,
      "{\"path\":\"/t\",\"host_path\":\"/t\",\"depth\":0,\"total\":450,\"own\":0,\"rel\":0.00,\"abs\":0.00}\n"
      "{\"path\":\"/t\\\\a\",\"host_path\":\"/t/a\",\"depth\":1,\"total\":400,\"own\":100,\"rel\":88.89,\"abs\":0.00}\n"
      "{\"path\":\"/t\\\\a\\\\b\",\"host_path\":\"/t/a/"
      "b\",\"depth\":2,\"total\":300,\"own\":300,\"rel\":75.00,\"abs\":0.00}\n"
      "{\"path\":\"/t\\\\c, d\",\"host_path\":\"/t/c, "
      "d\",\"depth\":1,\"total\":50,\"own\":50,\"rel\":11.11,\"abs\":0.00}\n");

  // By total the base comes first; by own bytes b does, then a, then c,
  // without the shares, which are of the totals.
  const std::string not_counted =
      "Sizes are apparent sizes (bytes of data, not of disk blocks); directories whose names begin with a dot are not "
      "entered, and their bytes count nowhere.\n";
  auto top = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--top", "2"});
  EXPECT_EQ(top.out, not_counted +
                         "               bytes       size    %rel    %abs  path\n"
                         "                 450      450 B   0.00%   0.00%  /t\n"
                         "                 400      400 B  88.89%   0.00%  /t/a\n");
  // Asking for 9 of 4 directories lists the four that exist, without an error or empty rows, and
  // includes the base with its 0 own bytes.
  auto own = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--top", "9", "--own"});
  EXPECT_EQ(own.out, not_counted +
                         "               bytes       size  path\n"
                         "                 300      300 B  /t/a/b\n"
                         "                 100      100 B  /t/a\n"
                         "                  50       50 B  /t/c, d\n"
                         "                   0        0 B  /t\n");
}

// Two reports: the largest changes anywhere on the terminal, and one record
// per directory of either report. b grew by 2,000,000 bytes, "c, d" went
// with its child, d came with its child; a, s and the base hold no change of
// their own.
TEST_F(MapCli, WritesWhatChangedBetweenTwoReports) {
  // The totals add up, so own bytes can be worked out by hand: 400 + 50 + 10 = 460 leaves the base
  // none, and a keeps 400 - 300 = 100.
  Write(In("old.txt"), kHeader32 +
                           "       460  0.00%  0.00%   /t \r\n"
                           "       400 86.96%  0.00%     /t\\a \r\n"
                           "       300 75.00%  0.00%       /t\\a\\b \r\n"
                           "        50 10.87%  0.00%     /t\\c, d \r\n"
                           "        20 40.00%  0.00%       /t\\c, d\\c2 \r\n"
                           "        10  2.17%  0.00%     /t\\s \r\n" +
                           kRule32);
  Write(In("new.txt"), kHeader32 +
                           "   2005410  0.00%  0.00%   /t \r\n"
                           "   2000400 99.75%  0.00%     /t\\a \r\n"
                           "   2000300 99.99%  0.00%       /t\\a\\b \r\n"
                           "        10  0.00%  0.00%     /t\\s \r\n"
                           "      5000  0.25%  0.00%     /t\\d \r\n"
                           "      1000 20.00%  0.00%       /t\\d\\e \r\n" +
                           kRule32);
  const std::string not_counted =
      "Sizes are apparent sizes (bytes of data, not of disk blocks); directories whose names begin with a dot are not "
      "entered, and their bytes count nowhere.\n";
  const std::string titles = "     change     before      after  state   path\n";
  auto top = RunProgram(DIRGAUGE_MAP_PATH, {In("old.txt"), In("new.txt"), "--top", "9"});
  EXPECT_EQ(top.status, 0) << top.err;
  // a grew by 2,000,000 bytes just as b did, but has 100 bytes of its own in both reports, so b
  // alone stands for the growth: 2,000,000 / 1,048,576 is 1.9 MiB. c2 and e went and came with
  // their parents and get no line, and a side that has no such directory shows "-". The order is
  // by the size of the change whatever its sign, so -50 comes last.
  EXPECT_EQ(top.out, not_counted + titles +
                         "   +1.9 MiB      300 B    1.9 MiB  grown   /t/a/b\n"
                         "   +4.9 KiB          -    4.9 KiB  new     /t/d\n"
                         "      -50 B       50 B          -  gone    /t/c, d\n");
  top = RunProgram(DIRGAUGE_MAP_PATH, {In("old.txt"), In("new.txt"), "--top", "1"});
  EXPECT_EQ(top.out, not_counted + titles + "   +1.9 MiB      300 B    1.9 MiB  grown   /t/a/b\n");

  auto json = RunProgram(DIRGAUGE_MAP_PATH, {In("old.txt"), In("new.txt"), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Unlike --top, the records include unchanged and nested directories. The base's gone child
  // comes first with its own child, then the children in the newer report in that report's order:
  // a, s, d. A directory absent from one side has null there, not 0, which would mean that it was
  // present and empty.
  EXPECT_EQ(
      json.out,
      "{\"path\":\"/t\",\"host_path\":\"/t\",\"before\":460,\"after\":2005410,\"change\":2004950,\"state\":"
      "\"grown\"}\n"
      "{\"path\":\"/t\\\\c, d\",\"host_path\":\"/t/c, d\",\"before\":50,\"after\":null,\"change\":-50,\"state\":"
      "\"gone\"}\n"
      "{\"path\":\"/t\\\\c, d\\\\c2\",\"host_path\":\"/t/c, d/c2\",\"before\":20,\"after\":null,\"change\":-20,"
      "\"state\":\"gone\"}\n"
      "{\"path\":\"/t\\\\a\",\"host_path\":\"/t/a\",\"before\":400,\"after\":2000400,\"change\":2000000,\"state\":"
      "\"grown\"}\n"
      "{\"path\":\"/t\\\\a\\\\b\",\"host_path\":\"/t/a/b\",\"before\":300,\"after\":2000300,\"change\":2000000,"
      "\"state\":\"grown\"}\n"
      "{\"path\":\"/t\\\\s\",\"host_path\":\"/t/s\",\"before\":10,\"after\":10,\"change\":0,\"state\":\"same\"}\n"
      "{\"path\":\"/t\\\\d\",\"host_path\":\"/t/d\",\"before\":null,\"after\":5000,\"change\":5000,\"state\":"
      "\"new\"}\n"
      "{\"path\":\"/t\\\\d\\\\e\",\"host_path\":\"/t/d/e\",\"before\":null,\"after\":1000,\"change\":1000,"
      "\"state\":\"new\"}\n");

  auto csv = RunProgram(DIRGAUGE_MAP_PATH, {In("old.txt"), In("new.txt"), "--csv"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // An absent side is an empty cell here, as in 50,,-50 for "c, d". Its change still counts the
  // missing side as 0 bytes.
  EXPECT_EQ(csv.out,
            "path,host_path,before,after,change,state\r\n"
            "/t,/t,460,2005410,2004950,grown\r\n"
            "\"/t\\c, d\",\"/t/c, d\",50,,-50,gone\r\n"
            "\"/t\\c, d\\c2\",\"/t/c, d/c2\",20,,-20,gone\r\n"
            "/t\\a,/t/a,400,2000400,2000000,grown\r\n"
            "/t\\a\\b,/t/a/b,300,2000300,2000000,grown\r\n"
            "/t\\s,/t/s,10,10,0,same\r\n"
            "/t\\d,/t/d,,5000,5000,new\r\n"
            "/t\\d\\e,/t/d/e,,1000,1000,new\r\n");

  // Own bytes belong to one report.
  auto own = RunProgram(DIRGAUGE_MAP_PATH, {In("old.txt"), In("new.txt"), "--top", "3", "--own"});
  // --own is refused even though --top is given, because there are two reports.
  EXPECT_EQ(own.status, 2);
  EXPECT_EQ(own.err, "dirgauge-map: --own goes with --top N of one report\n");
}

// Totals stop at 2^63-1 in both programs, so the children of a saturated
// directory can add up to more than it holds; no program writes a negative
// total.
TEST_F(MapCli, TakesSaturatedTotalsAndRefusesNegativeOnes) {
  const std::string kMax = "9223372036854775807";
  // Builds a complete report from directory lines given without their ending; it adds the blank
  // and \r\n that the format puts after a path.
  const auto report = [&](const std::vector<std::string>& lines) {
    std::string text = kHeader32;
    for (const std::string& line : lines) text += line + " \r\n";
    return text + kRule32;
  };
  struct Saturated {
    const char* what;
    std::vector<std::string> lines;
    std::string csv;  // after the header row
  };
  // Own bytes stop at 0. In the first case the two children add up to more than 64 bits can hold,
  // so neither the sum nor the difference may wrap round; in the second, 100 - 200 would be -100
  // and is written as 0. The shares are written as the report gives them, even at 200.00.
  const std::vector<Saturated> saturated = {
      {"two children at the limit below a base at the limit",
       {kMax + "  0.00%  0.00%   /t", kMax + " 100.00%  0.00%     /t\\a", kMax + " 100.00%  0.00%     /t\\b"},
       "/t,/t,0," + kMax + ",0,0.00,0.00\r\n/t\\a,/t/a,1," + kMax + "," + kMax + ",100.00,0.00\r\n/t\\b,/t/b,1," +
           kMax + "," + kMax + ",100.00,0.00\r\n"},
      {"a child larger than its parent",
       {"       100  0.00%  0.00%   /t", "       200 200.00%  0.00%     /t\\a"},
       "/t,/t,0,100,0,0.00,0.00\r\n/t\\a,/t/a,1,200,200,200.00,0.00\r\n"},
  };
  for (const Saturated& c : saturated) {
    SCOPED_TRACE(c.what);
    Write(In("r.txt"), report(c.lines));
    auto csv = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "path,host_path,depth,total,own,rel,abs\r\n" + c.csv);
    auto own = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--top", "9", "--own"});
    EXPECT_EQ(own.status, 0) << own.err;
    // The row for /t with its padding, so a negative or wrapped number in the bytes column would
    // not match.
    EXPECT_NE(own.out.find("                   0        0 B  /t\n"), std::string::npos) << own.out;
  }

  struct Negative {
    const char* what;
    std::vector<std::string> lines;
    int line;  // the line named
  };
  // The line is 9 plus the position in the list, so the third line is 11. The first total still
  // fits in 64 bits and has to be refused for its sign; taking it from the largest total would
  // overflow.
  const std::vector<Negative> negative = {
      {"the most negative total below the largest",
       {kMax + "  0.00%  0.00%   /t", "-9223372036854775808 100.00%  0.00%     /t\\a"},
       10},
      {"a negative base", {"        -1  0.00%  0.00%   /t"}, 9},
      {"a negative total two levels down",
       {"       100  0.00%  0.00%   /t", "       100 100.00%  0.00%     /t\\a",
        "        -5 -5.00%  0.00%       /t\\a\\b"},
       11},
  };
  for (const Negative& c : negative) {
    SCOPED_TRACE(c.what);
    Write(In("r.txt"), report(c.lines));
    // Each mode must refuse the report with the same message and create no output file.
    for (const auto& kind : std::vector<std::vector<std::string>>{{}, {"--csv"}, {"--json"}, {"--top", "3", "--own"}}) {
      std::vector<std::string> args = {In("r.txt"), "-o", In("out")};
      args.insert(args.end(), kind.begin(), kind.end());
      auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "dirgauge-map: " + In("r.txt") + ":" + std::to_string(c.line) +
                             ": expected a total of 0 or more bytes\n");
      EXPECT_EQ(Entries(folder.Root()), std::set<std::string>{"r.txt"});
    }
  }
}

// A path that a spreadsheet would take for a formula, from a base typed so
// or a report edited or made up: --csv makes it text, and writes no control
// byte; --json keeps the path exact.
TEST_F(MapCli, CsvPathsAreInertInSpreadsheets) {
  struct Case {
    const char* what;
    std::string base;
    std::string child;  // the name of the base's one subdirectory
    std::string csv;    // the two path cells
    std::string json;   // the two paths as JSON strings
  };
  // In the csv and json fields a | parts the base's path from the child's; no case has one in its
  // own text. A leading =, +, - or @ gets an apostrophe, while a leading tab or carriage return
  // becomes ? and needs none. In "a=b" the sign is not at the start of the cell, so nothing
  // changes. The control-byte name gives its length, 9, to keep its zero byte.
  const std::vector<Case> cases = {
      {"a formula", "=HYPERLINK(\"http://x\")", "a",
       "\"'=HYPERLINK(\"\"http://x\"\")\"|\"'=HYPERLINK(\"\"http://x\"\")\\a\"",
       "\"=HYPERLINK(\\\"http://x\\\")\"|\"=HYPERLINK(\\\"http://x\\\")\\\\a\""},
      {"a plus", "+1", "a", "'+1|'+1\\a", "\"+1\"|\"+1\\\\a\""},
      {"a minus", "-2+3", "a", "'-2+3|'-2+3\\a", "\"-2+3\"|\"-2+3\\\\a\""},
      {"an at", "@SUM(A1)", "a", "'@SUM(A1)|'@SUM(A1)\\a", "\"@SUM(A1)\"|\"@SUM(A1)\\\\a\""},
      {"a tab first", "\t=1", "a", "?=1|?=1\\a", "\"\\u0009=1\"|\"\\u0009=1\\\\a\""},
      {"a carriage return first", "\r=1", "a", "?=1|?=1\\a", "\"\\u000d=1\"|\"\\u000d=1\\\\a\""},
      {"control bytes in a name", "/t", std::string("a\x1b[2Jb\0c\x7f", 9), "/t|/t\\a?[2Jb?c?",
       "\"/t\"|\"/t\\\\a\\u001b[2Jb\\u0000c\\u007f\""},
      // A spreadsheet that splits at semicolons would start a cell there.
      {"a semicolon", "/t", "x;=1+1", "/t|\"/t\\x;=1+1\"", "\"/t\"|\"/t\\\\x;=1+1\""},
      {"nothing to do", "/t", "a=b", "/t|/t\\a=b", "\"/t\"|\"/t\\\\a=b\""},
  };
  // Joins with | whatever stands between each start and the next end. The search goes on from
  // behind the start just found, so the loop moves forward and ends.
  const auto cells = [](const std::string& records, const std::string& start, const std::string& end) {
    std::string joined;
    for (std::size_t at = records.find(start); at != std::string::npos; at = records.find(start, at)) {
      at += start.size();
      const std::size_t stop = records.find(end, at);
      joined += (joined.empty() ? "" : "|") + records.substr(at, stop - at);
    }
    return joined;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The child's line repeats the base exactly, because a path that is not made of its parent's
    // path, a backslash and a name is refused.
    Write(In("r.txt"), kHeader32 + "       450  0.00%  0.00%   " + c.base +
                           " \r\n"
                           "       400 88.89%  0.00%     " +
                           c.base + "\\" + c.child + " \r\n" + kRule32);
    auto csv = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    // Each row's path and host path; the host path of a base that begins
    // with / joins with / (no name here holds a \ of its own).
    std::string paths, want;
    // Skips the header row, which ends at the first line break.
    std::istringstream rows(csv.out.substr(csv.out.find('\n') + 1));
    for (std::string row; std::getline(rows, row);) {
      // Five cuts at the last comma take off abs, rel, own, total and depth, and with abs the \r
      // that getline left. Cutting from the right leaves both path cells whole, quotes included.
      for (int field = 0; field < 5; ++field) row.resize(row.rfind(','));  // depth to abs: no comma
      paths += (paths.empty() ? "" : "|") + row;
    }
    std::istringstream cells_wanted(c.csv);
    for (std::string cell; std::getline(cells_wanted, cell, '|');) {
      std::string host = cell;
      // The second test is for a cell in quotes, whose slash comes after the quote mark:
      // "/t\x;=1+1" becomes "/t/x;=1+1". For the other bases the host path equals the path.
      if (host.starts_with("/") || host.starts_with("\"/")) std::replace(host.begin(), host.end(), '\\', '/');
      want += (want.empty() ? "" : "|") + cell + "," + host;
    }
    EXPECT_EQ(paths, want);
    for (const char byte : csv.out) {
      // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with
      // 0x20; as unsigned char they pass.
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_TRUE(b >= 0x20 ? b != 0x7F : b == '\r' || b == '\n') << "byte " << int{b};
    }
    auto json = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The JSON strings carry the original characters in escaped form, with no apostrophe and no ?
    // put in.
    EXPECT_EQ(cells(json.out, "{\"path\":", ",\"host_path\""), c.json);
  }
}

// Both programs report a base that does not exist as one directory of 0
// bytes and end with status 0; every mode says so on standard error.
TEST_F(MapCli, WarnsOfABaseThatLooksEmptyInEveryMode) {
  // One directory line with 0 bytes and no subdirectory: both conditions must hold for the
  // warning. The reports further down each miss one of them.
  Write(In("empty.txt"), kHeader32 + "         0  0.00%  0.00%   /t \r\n" + kRule32);
  Write(In("r.txt"), kSmall);
  // Not empty: a base of 0 bytes with an empty subdirectory, and one with
  // bytes of its own only.
  Write(In("zero.txt"),
        kHeader32 + "         0  0.00%  0.00%   /t \r\n         0  0.00%  0.00%     /t\\a \r\n" + kRule32);
  Write(In("files.txt"), kHeader32 + "         1  0.00%  0.00%   /t \r\n" + kRule32);
  const std::string warning =
      ": the base may not exist or may not be readable (it holds 0 bytes and no subdirectory)\n";
  const std::vector<std::vector<std::string>> modes = {
      {"-o", In("map.html")}, {"--top", "3"}, {"--top", "3", "--own"}, {"--json"}, {"--csv"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.front());
    std::vector<std::string> args = {In("empty.txt")};
    args.insert(args.end(), mode.begin(), mode.end());
    auto run = RunProgram(DIRGAUGE_MAP_PATH, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "dirgauge-map: " + In("empty.txt") + warning);
    // Swaps just the report and keeps the mode, so each mode is also shown to be silent for a base
    // that holds something.
    for (const char* name : {"r.txt", "zero.txt", "files.txt"}) {
      args[0] = In(name);
      run = RunProgram(DIRGAUGE_MAP_PATH, args);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "") << name;
    }
  }
  // Of two reports, the one that looks empty is named.
  auto growth = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), In("empty.txt"), "-o", In("growth.html")});
  // The other report, r.txt, must not be mentioned: the text compared is the whole of standard
  // error.
  EXPECT_EQ(growth.status, 0);
  EXPECT_EQ(growth.err, "dirgauge-map: " + In("empty.txt") + warning);
}

TEST_F(MapCli, MarksAnIncompleteReportAndStillWritesWhatItHolds) {
  Write(In("cut.txt"), kSmall.substr(0, kSmall.find("/t\\a\\b") + 3));
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("cut.txt"), "--csv"});
  // Status 1 tells a partial result from a full one (0) and from a refusal (2).
  EXPECT_EQ(run.status, 1);
  // Own bytes follow from the directories that were read: without b, a keeps its full 400, and
  // without "c, d" the base has 450 - 400 = 50. The uncut report gives 100 and 0.
  EXPECT_EQ(
      run.out,
      "path,host_path,depth,total,own,rel,abs\r\n/t,/t,0,450,50,0.00,0.00\r\n/t\\a,/t/a,1,400,400,88.89,0.00\r\n");
  EXPECT_EQ(run.err, "dirgauge-map: " + In("cut.txt") +
                         ": incomplete: the report is cut short in line 11; what follows shows the 2 directories "
                         "before it\n");

  run = RunProgram(DIRGAUGE_MAP_PATH, {In("cut.txt"), "-o", In("map.html")});
  EXPECT_EQ(run.status, 1);
  // The page has to carry the mark itself, since it may be opened long after the exit status is
  // gone.
  EXPECT_NE(Slurp(In("map.html")).find("\"complete\":false"), std::string::npos);
}

TEST_F(MapCli, ReadsStandardInputAndRefusesToWriteAPageToATerminal) {
  Write(In("r.txt"), kSmall);
  // Redirecting standard input takes a shell, so the emulator has to be named in the command here
  // as well.
  const std::string map = dirgauge::testing::kUnderEmulation
                              ? std::string(dirgauge::testing::kEmulator) + " " + DIRGAUGE_MAP_PATH
                              : std::string(DIRGAUGE_MAP_PATH);
  auto page = RunProgram("/bin/sh", {"-c", map + " - < '" + In("r.txt") + "'"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>", 0), 0u);

  auto terminal = dirgauge::testing::RunOnTerminal(DIRGAUGE_MAP_PATH, {In("r.txt")}, folder.Root());
  EXPECT_EQ(terminal.status, 2);
  // Not a single < may appear, so not even the beginning of a page reached the terminal before the
  // refusal.
  EXPECT_EQ(terminal.out.find('<'), std::string::npos);
  // Records are text and may go to the terminal.
  auto top = dirgauge::testing::RunOnTerminal(DIRGAUGE_MAP_PATH, {In("r.txt"), "--top", "1"}, folder.Root());
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("/t"), std::string::npos);
}

TEST_F(MapCli, ThePageCarriesNamesOnlyAsEscapedData) {
  // Tries both ways out of the page's data: closing a script element to open another, and opening
  // a comment.
  const std::string hostile = "</script><script>pwned()</script><!--";
  Write(In("r.txt"), kHeader32 +
                         "       450  0.00%  0.00%   /t \r\n"
                         "       400 88.89%  0.00%     /t\\" +
                         hostile + " \r\n" + kRule32);
  auto run = RunProgram(DIRGAUGE_MAP_PATH, {In("r.txt"), "-o", In("map.html")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = Slurp(In("map.html"));
  EXPECT_EQ(page.find(hostile), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cscript\\u003epwned()"), std::string::npos);
  // Exactly the page's own script, and its data one comment that nothing
  // in it can end early.
  std::size_t scripts = 0;
  for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  // A second script element would have to come from the directory's name.
  EXPECT_EQ(scripts, 1u);
  const std::string open = "<div id=\"dg-data\" hidden><!--";
  const std::size_t data = page.find(open);
  ASSERT_NE(data, std::string::npos);
  const std::size_t end = page.find("--></div>", data);
  ASSERT_NE(end, std::string::npos);
  const std::string text = page.substr(data + open.size(), end - data - open.size());
  // The data sits inside an HTML comment, which needs a > to end. With no < or > in the text, the
  // first "--></div>" found above is the real end of the data.
  EXPECT_EQ(text.find_first_of("<>&"), std::string::npos);
  // This policy directive blocks loading from any source that no other directive allows.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
