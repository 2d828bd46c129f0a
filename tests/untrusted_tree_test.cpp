// Both programs on trees an untrusted user can shape where root's report
// will meet them: anything hard-linked, files as large as the file system
// allows, a chain tens of thousands of levels deep, mounts that hide or
// move a kernel file system, a directory one may pass but not list, and
// directories moved under the scan so that it would meet them again.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/mounts.h"
#include "tests/support/reference_report.h"
#include "tests/support/report_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/run_user.h"
#include "tests/support/sanitized.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {
namespace {

// Sizes by path below `base` ("" for the base itself).
std::map<std::string, std::int64_t> TotalsBelow(const std::vector<ReportLine>& lines, const std::string& base) {
  std::map<std::string, std::int64_t> totals;
  for (const ReportLine& line : lines) {
    if (line.path.rfind(base, 0) == 0) totals[line.path.substr(base.size())] = line.size;
  }
  return totals;
}

// ---- Hard links ------------------------------------------------------------------

// Whatever an inode is, its bytes count once however many names it has: a
// symbolic link, a FIFO or a device with several links is no exception.
TEST(UntrustedTreeTest, AnythingHardLinkedCountsOnce) {
  FixtureTree tree;
  tree.Dir("a");
  tree.Dir("b");
  tree.Symlink("a/link", "a target of twenty-six bytes");
  ASSERT_EQ(linkat(AT_FDCWD, tree.Path("a/link").c_str(), AT_FDCWD, tree.Path("b/link-again").c_str(), 0), 0);
  ASSERT_EQ(linkat(AT_FDCWD, tree.Path("a/link").c_str(), AT_FDCWD, tree.Path("a/link-thrice").c_str(), 0), 0);
  tree.Fifo("a/fifo");
  tree.HardLink("a/fifo", "b/fifo-again");
  if (mknod(tree.Path("a/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    tree.HardLink("a/null", "b/null-again");
  }
  tree.File("b/plain", 100);
  tree.HardLink("b/plain", "a/plain-again");
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    ExpectReportOf(edition, RunIn(edition, tree, tree.Root()), tree.Root(), true);
  }
}

// ---- Sizes at the end of the range ----------------------------------------------

// Sparse files on either side of every limit a 32-bit host knows (a signed
// and an unsigned 32-bit size) and one of 2^40 bytes: each counts in full,
// whatever the CPU, on every line above it.
TEST(UntrustedTreeTest, FilesPastThe32BitLimitsCountInFull) {
  struct Sized {
    const char* dir;
    std::int64_t bytes;
  };
  const Sized files[] = {
      {"below2g", (std::int64_t{1} << 31) - 1},
      {"at2g", std::int64_t{1} << 31},
      {"past4g", (std::int64_t{1} << 32) + 1},
      {"at1t", std::int64_t{1} << 40},
  };
  FixtureTree tree;
  std::int64_t total = 0;
  for (const Sized& file : files) {
    tree.Dir(file.dir);
    tree.File(std::string(file.dir) + "/f", file.bytes);
    total += file.bytes;
  }
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun run = RunIn(edition, tree, tree.Root());
    ExpectReportOf(edition, run, tree.Root(), true);
    const std::vector<ReportLine> lines = WholeReport(edition, run);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0].size, total);
    for (const Sized& file : files) {
      const std::string name = edition.short_names ? UpperCase(file.dir) : std::string(file.dir);
      const auto line =
          std::find_if(lines.begin(), lines.end(), [&](const ReportLine& l) { return l.path.ends_with("\\" + name); });
      ASSERT_NE(line, lines.end()) << name;
      EXPECT_EQ(line->size, file.bytes) << name;
    }
  }
}

// Two files of 2^63-1 bytes, which tmpfs, XFS and btrfs allow any user to
// make: the totals above them stop at the largest value instead of wrapping,
// and the shares are those of the stopped totals.
TEST(UntrustedTreeTest, TotalsStopAtTheLargestValue) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  const std::unique_ptr<FixtureTree> tree = [] {
    try {
      return std::make_unique<FixtureTree>("dirgauge-test-", "/dev/shm");
    } catch (const std::exception&) {
      return std::unique_ptr<FixtureTree>();
    }
  }();
  if (tree == nullptr) GTEST_SKIP() << "no /dev/shm to make a fixture in";
  tree->Dir("huge");
  try {
    tree->File("huge/one", kLargest);
    tree->File("huge/two", kLargest);
  } catch (const std::exception& failure) {
    GTEST_SKIP() << "/dev/shm does not take a file of 2^63-1 bytes: " << failure.what();
  }
  tree->Dir("small");
  tree->File("small/f", 1000);
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun run = RunIn(edition, *tree, tree->Root());
    ExpectReportOf(edition, run, tree->Root(), true);
    const std::vector<ReportLine> lines = WholeReport(edition, run);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].size, kLargest);
  }
}

// ---- Depth ---------------------------------------------------------------------------

// A level of the scan keeps its name and a link to its parent, never a
// whole path: a chain of 20,000 levels, whose paths hold 40,000 characters
// at the bottom, needs a few tens of megabytes, where a copy of the path per
// level would take close to a gigabyte.
TEST(UntrustedTreeTest, MemoryGrowsLinearlyWithTheDepth) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' redzones and quarantine make memory figures meaningless";
  constexpr int kDepth = 20000;
  constexpr long kBoundKiB = 150 * 1024;
  FixtureTree tree;
  tree.Chain("", kDepth, "d");
  for (const Edition& edition : Editions()) {
    if (edition.short_names) continue;  // 25 levels are all the DOS edition takes
    const ProgramRun run = RunProgram(edition.program, {tree.Root()}, {.open_files_limit = 256, .out_tail = 1 << 20});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with(ReferenceChainEnd32(tree.Root(), kDepth, "d")));
    EXPECT_LT(run.max_rss_kib, kBoundKiB);
  }
}

// ---- Typed bases ------------------------------------------------------------------------

// A base names what the host has under that name: an entry of exactly the
// typed name is the one meant, whatever it is, and only a name the host
// does not hold is matched ignoring case. Only a letter and a colon make a
// drive, so "1:\" is a directory like any other and is not cut.
TEST(UntrustedTreeTest, ATypedBaseNamesWhatTheHostHasUnderThatName) {
  FixtureTree tree;
  for (const char* dir : {"Docs", "Music", "Video", "Photos", "1:", "1:/sub", "::", "\xe9:"}) tree.Dir(dir);
  tree.File("Docs/f", 10);
  tree.File("Music/f", 20);
  tree.File("Video/f", 30);
  tree.File("Photos/f", 25);
  tree.File("1:/sub/f", 7);
  tree.File("::/f", 8);
  tree.File("\xe9:/f", 9);
  tree.Symlink("docs", "nowhere");  // dangling
  tree.File("music", 1);
  tree.Fifo("video");
  struct Case {
    const char* typed;
    std::int64_t size;        // of the base
    const char* first_child;  // the first child's path, as the report shows it, or null
  };
  const Case cases[] = {
      {"docs", 0, nullptr},     // the dangling link, not Docs
      {"music", 0, nullptr},    // the file, not Music
      {"video", 0, nullptr},    // the FIFO, never opened for reading
      {"PHOTOS", 25, nullptr},  // no entry of that name: Photos
      {"1:\\", 7, "1:\\\\SUB"}, {"::\\", 8, nullptr}, {"\xe9:\\", 9, nullptr},
  };
  for (const Edition& edition : Editions()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(edition.name + " " + c.typed);
      const std::vector<ReportLine> lines = WholeReport(edition, RunIn(edition, tree, c.typed, {.time_limit = 30}));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].path, c.typed);
      EXPECT_EQ(lines[0].size, c.size);
      if (c.first_child == nullptr) continue;
      ASSERT_GE(lines.size(), 2U);
      EXPECT_EQ(lines[1].path, edition.short_names ? c.first_child : std::string("1:\\\\sub"));
    }
  }
}

// ---- Mount points ---------------------------------------------------------------------

// A directory is passed over as a kernel file system's root only when it is
// one, as the host reports it for that very directory: not a plain directory
// on a file system mounted over such a mount point, nor a plain directory
// seen through a bind of a tree whose own mounts stayed behind.
TEST(UntrustedTreeTest, MountPointsAreJudgedByWhatIsMountedThere) {
  FixtureTree tree;
  for (const char* dir : {"base", "base/over", "base/over/p", "base/view", "source", "source/proc"}) tree.Dir(dir);
  tree.File("source/proc/f", 200);  // under the proc mount in source, seen through the bind
  const std::vector<Mount> mounts = {
      {"proc", tree.Path("base/over/p"), false},
      {"tmpfs", tree.Path("base/over"), false},  // hides the proc mount point
      {"proc", tree.Path("source/proc"), false},
      {tree.Path("source"), tree.Path("base/view"), true},  // without its submounts
  };
  const std::string base = tree.Path("base");
  const auto prepare = [&] {
    Check(mkdir(tree.Path("base/over/p").c_str(), 0755) == 0, "mkdir on the tmpfs");
    const int dir = open(tree.Path("base/over/p").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir >= 0 && WriteFileAt(dir, "f", 100), "fill the tmpfs");
    close(dir);
  };
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const std::unique_ptr<ProgramRun> run = RunWithMounts(edition.program, base, mounts, prepare);
    if (run == nullptr) GTEST_SKIP() << "this user may not make a mount namespace with these mounts";
    const auto shown = [&](const std::string& path) { return edition.short_names ? UpperCase(path) : path; };
    const std::map<std::string, std::int64_t> expected = {
        {"", 300},
        {shown("\\over"), 100},
        {shown("\\over\\p"), 100},
        {shown("\\view"), 200},
        {shown("\\view\\proc"), 200},
    };
    EXPECT_EQ(TotalsBelow(WholeReport(edition, *run), base), expected);
  }
}

// ---- A directory one may pass but not list --------------------------------------------

// On shared hosts a home directory is often mode 711: its owner's public
// folders can be reached and listed, the home itself not. A base below it,
// typed or the working directory, is reported all the same.
TEST(UntrustedTreeTest, ABaseBelowADirectoryThatCannotBeListed) {
  FixtureTree tree("dg");
  Modes modes;
  modes.Set(tree.Root(), 0755);
  tree.Dir("ann");
  for (const char* dir : {"ann/public", "ann/public/sub", "ann/public_html", "ann/public_html/sub"}) tree.Dir(dir);
  tree.File("ann/public/sub/f", 6);
  tree.File("ann/public_html/sub/f", 7);
  modes.Set(tree.Path("ann"), 0711);
  const RunUser user = UserWhoCannotRead(tree.Root());
  if (user == RunUser::kUnavailable) GTEST_SKIP() << "running as root, but uid 65534 cannot reach " << tree.Root();
  const RunOptions as_user{.drop_privileges = user == RunUser::kNobody};
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const std::string typed = tree.Path("ann/public");
    RunOptions typed_run = as_user;
    typed_run.cwd = tree.Root();
    const std::vector<ReportLine> lines = WholeReport(edition, RunProgram(edition.program, {typed}, typed_run));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].size, 6);
    EXPECT_EQ(lines[0].path, typed);
  }
  // dirgauge16 started inside shows the working directory in 8.3 form: the
  // name the host has, or the alias it would have alone in its directory.
  std::string shown = DosPathOf(tree.Root());
  shown += "\\ANN\\PUBLIC~1";
  RunOptions inside = as_user;
  inside.cwd = tree.Path("ann/public_html");
  const ProgramRun run = RunProgram(DIRGAUGE16_PATH, {}, inside);
  const std::vector<ReportLine> lines = WholeReport(Editions().back(), run);
  EXPECT_NE(run.out.find(" base directory " + shown + "\r\n"), std::string::npos) << run.out;
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].path, shown);
  EXPECT_EQ(lines[0].size, 7);
}

// ---- A working directory whose names hold a backslash -----------------------------------

// Started without an argument, the programs show the working directory as
// C:\ and its components joined by "\", as they join the names below any
// base: a name that ends in "\" (or is "\" alone) keeps its own backslash
// and the separator after it. dirgauge16 shows 8.3 names, which hold none.
TEST(UntrustedTreeTest, TheWorkingDirectoryJoinsEveryComponentWithASeparator) {
  // Eight characters: a valid 8.3 name of its own, whatever else $TMPDIR holds.
  FixtureTree tree("dg");
  for (const char* dir : {"b", "b/x\\", "b/x\\/sub", "b/x\\/sub/in", "b/\\", "b/\\/y", "b/\\/y/in"}) tree.Dir(dir);
  struct Case {
    const char* cwd;
    const char* shown;  // by dirgauge, after the tree's top
  };
  const Case cases[] = {
      {"b/x\\/sub", "\\b\\x\\\\sub"},
      {"b/\\/y", "\\b\\\\\\y"},
  };
  for (const Edition& edition : Editions()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(edition.name + " in " + c.cwd);
      std::string shown = "C:" + tree.Root() + c.shown;
      std::replace(shown.begin(), shown.begin() + 2 + static_cast<std::ptrdiff_t>(tree.Root().size()), '/', '\\');
      if (edition.short_names) shown = DosPathOf(tree.Path(c.cwd));
      const ProgramRun run = RunProgram(edition.program, {}, {.cwd = tree.Path(c.cwd)});
      EXPECT_NE(run.out.find(" base directory " + shown + (edition.short_names ? "\r\n" : " \r\n")), std::string::npos)
          << run.out;
      const std::vector<ReportLine> lines = WholeReport(edition, run);
      ASSERT_EQ(lines.size(), 2U);
      EXPECT_EQ(lines[0].path, shown);
      EXPECT_EQ(lines[1].path, shown + (edition.short_names ? "\\IN" : "\\in"));
    }
  }
}

// ---- Directories moved under the scan -------------------------------------------------

// Moves two directories X and Y, each holding a large H and an empty
// directory, so that the scan meets them again and again: whenever one of
// their H is opened, that directory goes back to the top and the other one
// into its empty directory. A scan that follows names would go round for
// ever, and count H each time. The program runs with the shim's gate on H:
// each open of an H waits until the mover has moved.
class Mover {
 public:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  Mover(const FixtureTree& tree, const std::string& empty) {
    top_ = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int ends[2];
    Check(top_ >= 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "open the gate");
    Identity h[2];
    for (int i = 0; i < 2; ++i) {
      struct stat info {};
      Check(stat(tree.Path(std::string(kNames[i]) + "/H").c_str(), &info) == 0, "stat an H");
      h[i] = {info.st_dev, info.st_ino};
    }
    child_ = fork();
    Check(child_ >= 0, "fork");
    if (child_ != 0) {
      close(ends[0]);
      gate_ = ends[1];  // inherited by the program
      return;
    }
    close(ends[1]);
    std::string where[2] = {kNames[0], kNames[1]};  // relative to the top
    std::uint64_t opened_h[2];
    while (read(ends[0], opened_h, sizeof opened_h) == static_cast<ssize_t>(sizeof opened_h)) {
      const Identity identity{opened_h[0], opened_h[1]};
      if (identity == h[0] || identity == h[1]) {
        const int opened = identity == h[0] ? 0 : 1;
        const int other = 1 - opened;
        if (where[opened] != kNames[opened] && renameat(top_, where[opened].c_str(), top_, kNames[opened]) == 0) {
          where[opened] = kNames[opened];
        }
        const std::string into = where[opened] + "/" + empty + "/" + kNames[other];
        if (where[other] == kNames[other] && renameat(top_, kNames[other], top_, into.c_str()) == 0) {
          where[other] = into;
        }
      }
      if (write(ends[0], "", 1) != 1) _exit(1);
    }
    _exit(0);
  }
  Mover(const Mover&) = delete;
  Mover& operator=(const Mover&) = delete;
  ~Mover() {
    close(gate_);
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(top_);
  }

  // The environment that loads the shim with its gate on every H.
  std::vector<std::string> Gate() const {
    return {"LD_PRELOAD=" STARVE_SHIM_PATH, "DG_SHIM_GATE_AT=H", "DG_SHIM_GATE_FD=" + std::to_string(gate_),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }

  static constexpr const char* kNames[2] = {"X", "Y"};

 private:
  int top_ = -1;
  int gate_ = -1;
  pid_t child_ = -1;
};

struct MovingTree {
  std::string empty;         // the empty directory's name in X and Y
  bool large_first = false;  // the host lists the large H before it in both
};

// X and Y, each with a large H listed before an empty directory if the host
// allows (the scan must be inside H when the other one arrives there).
MovingTree BuildMovingTree(const FixtureTree& tree, int files, std::int64_t file_bytes) {
  for (const char* name : Mover::kNames) {
    const std::string top = name;
    tree.Dir(top);
    tree.Dir(top + "/H");
    for (int file = 0; file < files; ++file) tree.File(top + "/H/F" + std::to_string(file), file_bytes);
    tree.Dir(top + "/N");
  }
  // The host's order is its own, so names are tried until it lists H first
  // in both.
  std::string empty = "N";
  for (const char* candidate : {"N", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"}) {
    bool first = true;
    for (const char* name : Mover::kNames) {
      const std::string top = name;
      if (empty != candidate) {
        Check(rename(tree.Path(top + "/" + empty).c_str(), tree.Path(top + "/" + candidate).c_str()) == 0, "rename");
      }
      first = first && ListedNames(tree.Path(top)).front() == "H";
    }
    empty = candidate;
    if (first) return {empty, true};
  }
  return {empty, false};
}

TEST(UntrustedTreeTest, ADirectoryMovedUnderTheScanIsNotEnteredAgain) {
  // The shim is what holds the scan until the mover has moved.
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  constexpr int kFiles = 2000;
  constexpr std::int64_t kFileBytes = 500;
  constexpr std::int64_t kTreeBytes = 2 * kFiles * kFileBytes;
  for (const Edition& edition : Editions()) {
    for (const bool one_cpu : {true, false}) {
      SCOPED_TRACE(edition.name + (one_cpu ? ", one CPU" : ", many workers"));
      FixtureTree tree;
      const MovingTree moving = BuildMovingTree(tree, kFiles, kFileBytes);
      const Mover mover(tree, moving.empty);
      const ProgramRun run =
          RunIn(edition, tree, tree.Root(), {.one_cpu = one_cpu, .time_limit = 30, .environment = mover.Gate()});
      const std::vector<ReportLine> lines = WholeReport(edition, run);
      ASSERT_FALSE(lines.empty());
      // Counted at most once where it was found before a move and once
      // where it was found after it.
      EXPECT_LE(lines[0].size, 2 * kTreeBytes);
      if (!one_cpu || !moving.large_first) continue;
      // On one CPU every directory is read when the scan reaches it, so the
      // scan meets one of them inside itself and leaves it empty.
      bool met_again = false;
      for (const ReportLine& line : lines) {
        const std::string name = line.path.substr(line.path.rfind('\\') + 1);
        met_again = met_again || (line.depth >= 3 && line.size == 0 && (name == "X" || name == "Y"));
      }
      EXPECT_TRUE(met_again) << run.out;
    }
  }
}

}  // namespace
}  // namespace dirgauge::testing
