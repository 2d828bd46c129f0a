// Both programs on trees a user never means to build but a disk can hold:
// names that would drive a terminal, a directory of 100,000 entries, special
// files, link loops, directories that cannot be read, a tree that changes
// while it is scanned, and paths far beyond PATH_MAX. Each run must end
// normally, with every line one well-formed line and the totals the host
// holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/emulation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/mounts.h"
#include "tests/support/reference_report.h"
#include "tests/support/report_checks.h"
#include "tests/support/report_lines.h"
#include "tests/support/run_program.h"
#include "tests/support/run_user.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {
namespace {

// ---- Names ------------------------------------------------------------------------

TEST(HostileTreeTest, NamesWithControlBytesAndBrokenUtf8StayOnTheirLine) {
  std::string every_control_byte = "all";
  for (char c = 1; c < 32; ++c) every_control_byte += c;
  every_control_byte += '\x7f';
  const std::string names[] = {
      "new\nline",
      "carriage\rreturn",
      "\x1b[2J\x1b[Hcleared",  // would clear the screen
      every_control_byte,
      "\xc3",          // a sequence cut short
      "\x80\xbf",      // continuation bytes alone
      "\xc0\xaf",      // an overlong '/'
      "\xed\xa0\x80",  // a surrogate
      "\xfe\xff",      // bytes UTF-8 never has
      "a?b",           // shown like the next one; the totals keep them apart
      "a\x01"
      "b",
      "*.*",          // the search pattern itself
      "back\\slash",  // the programs' own separator
      "   ",
  };
  FixtureTree tree;
  std::int64_t size = 0;
  for (const std::string& name : names) {
    tree.Dir(name);
    tree.File(name + "/f", size += 10);
  }
  // A name in the middle of a path, below another.
  tree.Dir("new\nline/\x1b]0;title\x07");
  tree.File("new\nline/\x1b]0;title\x07/f", 1);
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    ExpectReportOf(edition, RunIn(edition, tree, tree.Root()), tree.Root(), false);
  }
}

TEST(HostileTreeTest, ADirectoryOfAHundredThousandEntries) {
  constexpr int kEntries = 100000;
  constexpr int kEveryDirectory = 100;
  FixtureTree tree;
  tree.Dir("big");
  const int big = open(tree.Path("big").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(big >= 0, "open big");
  // Names that all need an alias and collide in their first six characters.
  // Most are further links to a few files (a link costs the host far less
  // to make than a file), each of which counts once.
  char name[64];
  for (int i = 0; i < kEntries; ++i) {
    if (i % kEveryDirectory == 0) {
      std::snprintf(name, sizeof name, "longdirectory_%06d", i);
      Check(mkdirat(big, name, 0755) == 0, "mkdir");
      continue;
    }
    std::snprintf(name, sizeof name, "longname_%06d.txt", i);
    if (i > 10 && i % 7 != 0) {
      char first[64];
      std::snprintf(first, sizeof first, "longname_%06d.txt", i % 10 + 1);
      Check(linkat(big, first, big, name, 0) == 0, "link");
      continue;
    }
    const int fd = openat(big, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0 && ftruncate(fd, i) == 0, "size a file");
    close(fd);
  }
  close(big);
  tree.File("big/longdirectory_000100/inside", 12345);
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    ExpectReportOf(edition, RunIn(edition, tree, tree.Root()), tree.Root(), false);
  }
}

// ---- Special files and links ------------------------------------------------------

// Watches a FIFO from a child process: whenever any process has it open for
// reading, or waits in opening it so, a non-blocking open for writing
// succeeds. That open also releases a reader stuck in its open, so a program
// that wrongly opens the FIFO is caught and cannot hang the test.
class FifoWatch {
 public:
  explicit FifoWatch(const std::string& fifo) {
    int ends[2];
    Check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
    child_ = fork();
    Check(child_ >= 0, "fork");
    if (child_ == 0) {
      close(ends[1]);
      std::uint8_t readers_met = 0;
      struct pollfd stop = {ends[0], POLLIN, 0};
      while (poll(&stop, 1, 1) == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          close(fd);
          readers_met = 1;
        }
      }
      _exit(readers_met);
    }
    close(ends[0]);
    stop_ = ends[1];
  }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;
  ~FifoWatch() { Stop(); }

  // True when a reader was met while the watch ran.
  bool Stop() {
    if (child_ > 0) {
      close(stop_);
      int status = 0;
      waitpid(child_, &status, 0);
      met_ = WIFEXITED(status) && WEXITSTATUS(status) != 0;
      child_ = -1;
    }
    return met_;
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1;
  bool met_ = false;
};

void BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  Check(fd >= 0 && path.size() < sizeof address.sun_path, "make a socket");
  path.copy(address.sun_path, path.size());
  Check(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0, "bind " + path);
  close(fd);
}

TEST(HostileTreeTest, SpecialFilesAndLinksAreCountedButNeverOpenedOrFollowed) {
  FixtureTree tree;
  tree.Fifo("fifo");
  tree.Fifo("fifo-with-data");
  BindSocket(tree.Path("socket"));
  tree.Symlink("loop-a", "loop-b");
  tree.Symlink("loop-b", "loop-a");
  tree.Symlink("self", "self");
  tree.Symlink("up", "..");
  tree.Symlink("host-root", "/");
  tree.Dir("dirs");
  tree.Dir("dirs/a");
  tree.File("dirs/a/f", 100);
  tree.Symlink("dirs/link-to-a", "a");
  tree.Symlink("dirs/a/link-to-dirs", "..");
  // One file under three names in three directories counts once.
  tree.Dir("other");
  tree.Dir("other/deeper");
  tree.HardLink("dirs/a/f", "other/again");
  tree.HardLink("dirs/a/f", "other/deeper/third");
  tree.File("plain", 7);

  // A program that read this FIFO would take what waits in it.
  const int held = open(tree.Path("fifo-with-data").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(write(held, "unread", 6), 6);

  FifoWatch watch(tree.Path("fifo"));
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    ExpectReportOf(edition, RunIn(edition, tree, tree.Root()), tree.Root(), true);
    // A base that is no directory is one that cannot be searched.
    for (const char* base : {"fifo", "socket", "loop-a", "self", "plain"}) {
      SCOPED_TRACE(base);
      const std::vector<ReportLine> lines = WholeReport(edition, RunIn(edition, tree, base));
      ASSERT_EQ(lines.size(), 1U);
      EXPECT_EQ(lines[0].size, 0);
    }
  }
  EXPECT_FALSE(watch.Stop()) << "a program opened the FIFO for reading";
  int unread = 0;
  ASSERT_EQ(ioctl(held, FIONREAD, &unread), 0);
  EXPECT_EQ(unread, 6) << "a program read from the FIFO";
  close(held);
}

TEST(HostileTreeTest, DeviceNodesAreCountedButNeverOpened) {
  FixtureTree tree;
  tree.Dir("dev");
  if (mknod(tree.Path("dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "this user may not make device nodes (" << std::strerror(errno) << ")";
  }
  ASSERT_EQ(mknod(tree.Path("dev/loop").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
  tree.File("dev/f", 3);
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    ExpectReportOf(edition, RunIn(edition, tree, tree.Root()), tree.Root(), true);
  }
}

// ---- Mount points ----------------------------------------------------------------------

// Mount points a scan must not enter: bind mounts that lead back to the
// base, to a directory between it and themselves, and to a directory above
// the base, and a kernel file system. Each would show the tree (or the
// host) once more, or without end.
TEST(HostileTreeTest, MountPointsThatLeadBackUpOrIntoTheKernelAreNotEntered) {
  FixtureTree tree;
  tree.File("outside-the-base", 1 << 20);
  tree.Dir("base");
  for (const char* dir :
       {"base/a", "base/a/b", "base/a/b/c", "base/a/b/c/to-a", "base/a/to-base", "base/a/above", "base/proc"}) {
    tree.Dir(dir);
  }
  tree.File("base/a/f", 10);
  tree.File("base/a/b/c/g", 20);
  const std::vector<Mount> mounts = {
      {tree.Path("base"), tree.Path("base/a/to-base"), true},
      {tree.Path("base/a"), tree.Path("base/a/b/c/to-a"), true},
      // A mount point that leads to a directory above the base, not only to
      // one the scan came through (a bind of "/" would scan the whole host).
      {tree.Root(), tree.Path("base/a/above"), true},
      {"proc", tree.Path("base/proc"), false},
  };
  const std::vector<std::string> not_entered = {"\\to-base", "\\to-a", "\\above", "\\proc"};
  const std::string base = tree.Path("base");
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const std::unique_ptr<ProgramRun> run = RunWithMounts(edition.program, base, mounts);
    if (run == nullptr) GTEST_SKIP() << "this user may not make a mount namespace with bind mounts";
    const std::vector<ReportLine> lines = WholeReport(edition, *run);
    if (!edition.short_names) {
      const std::string expected = ReferenceHeader32(base) +
                                   WithoutLines(ReferenceLines32(base, base, CapacityOf(base)), not_entered) +
                                   ReferenceRule32();
      EXPECT_EQ(FirstDifference(expected, run->out), "");
    } else {
      std::vector<std::string> shown;
      for (const std::string& name : not_entered) shown.push_back(UpperCase(name));
      EXPECT_EQ(OutlineOf(lines, true), WithoutLines(OutlineOf(WalkTree(base), base, edition, true), shown));
    }
  }
}

// A kernel file system mounted in the tree while the scan runs, after the
// mount table was read: the scan opens the base, and at that moment proc is
// mounted on "base/a/b/late". It is no more entered than one mounted before
// the run, whether the scan meets it below a directory with mounts in the
// table or below one without.
TEST(HostileTreeTest, AKernelFileSystemMountedDuringTheScanIsNotEntered) {
  if (kUnderEmulation) GTEST_SKIP() << kNoShimUnderEmulation;
  FixtureTree tree;
  for (const char* dir : {"base", "base/a", "base/a/b", "base/a/b/late", "base/a/b/back", "base/a/c", "base/d"}) {
    tree.Dir(dir);
  }
  tree.File("base/a/f", 10);
  tree.File("base/a/c/g", 20);
  tree.File("base/d/h", 30);
  const std::string base = tree.Path("base");
  struct Case {
    const char* what;
    std::vector<Mount> before;  // mounted before the run
    std::string late;           // where proc is mounted once the scan opens the base
    std::vector<std::string> not_entered;
  };
  const Case cases[] = {
      {"below a directory the table holds no mount in", {}, tree.Path("base/a/b/late"), {"\\late"}},
      {"below a directory with another mount in it",
       {{base, tree.Path("base/a/b/back"), true}},
       tree.Path("base/a/b/late"),
       {"\\late", "\\back"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Edition& edition : Editions()) {
      SCOPED_TRACE(edition.name);
      const std::vector<std::string> environment = {"LD_PRELOAD=" STARVE_SHIM_PATH,
                                                    "ASAN_OPTIONS=verify_asan_link_order=0", "DG_SHIM_CHANGE_AT=base",
                                                    "DG_SHIM_MOUNT_PROC=" + c.late};
      const std::unique_ptr<ProgramRun> run = RunWithMounts(edition.program, base, c.before, {}, environment);
      if (run == nullptr) GTEST_SKIP() << "this user may not make a mount namespace with bind mounts";
      EXPECT_EQ(run->signal, 0) << run->err;
      EXPECT_EQ(run->status, 0) << run->err;
      const std::vector<ReportLine> lines = WholeReport(edition, *run);
      if (!edition.short_names) {
        const std::string expected = ReferenceHeader32(base) +
                                     WithoutLines(ReferenceLines32(base, base, CapacityOf(base)), c.not_entered) +
                                     ReferenceRule32();
        EXPECT_EQ(FirstDifference(expected, run->out), "");
      } else {
        std::vector<std::string> shown;
        for (const std::string& name : c.not_entered) shown.push_back(UpperCase(name));
        EXPECT_EQ(OutlineOf(lines, true), WithoutLines(OutlineOf(WalkTree(base), base, edition, true), shown));
      }
    }
  }
}

// ---- Directories that cannot be read ------------------------------------------------

// A tree in which some directories cannot be listed, some cannot be passed
// through and some neither, at the top and two levels down, each holding
// one file; the programs run as a user who is refused them.
class UnreadableTreeTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kReachable = 100 + 800 + 900 + 1100 + 1200;

  void SetUp() override {
    modes_.Set(tree.Root(), 0755);
    const struct {
      const char* dir;
      std::int64_t size;  // of its file
    } dirs[] = {
        {"a", 100},          {"locked", 200},        {"locked/sub", 300},   {"noread", 400},
        {"noread/sub", 500}, {"nosearch", 600},      {"nosearch/sub", 700}, {"mid", 800},
        {"mid/x", 900},      {"mid/x/locked", 1000}, {"mid/x/after", 1100}, {"z", 1200},
    };
    for (const auto& d : dirs) {
      tree.Dir(d.dir);
      tree.File(std::string(d.dir) + "/f", d.size);
    }
    modes_.Set(tree.Path("locked"), 0);
    modes_.Set(tree.Path("noread"), 0311);    // can be passed through, not listed
    modes_.Set(tree.Path("nosearch"), 0644);  // can be listed, nothing in it reached
    modes_.Set(tree.Path("mid/x/locked"), 0);
    user = UserWhoCannotRead(tree.Root());
    if (user == RunUser::kUnavailable) GTEST_SKIP() << "running as root, but uid 65534 cannot reach " << tree.Root();
    options = RunOptions{.drop_privileges = user == RunUser::kNobody};
  }

  FixtureTree tree;
  RunUser user = RunUser::kUnavailable;
  RunOptions options;

 private:
  Modes modes_;
};

TEST_F(UnreadableTreeTest, UnreadableDirectoriesCountAsEmptyAndTheScanGoesOn) {
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const auto shown = [&](const std::string& name) { return edition.short_names ? UpperCase(name) : name; };
    std::map<std::string, std::int64_t> totals;  // by path below the base
    for (const ReportLine& line : WholeReport(edition, RunIn(edition, tree, tree.Root(), options))) {
      totals[line.path.substr(tree.Root().size())] = line.size;
    }
    ASSERT_EQ(totals.count(""), 1U);
    EXPECT_EQ(totals.at(""), kReachable);
    for (const char* unreadable : {"locked", "noread", "nosearch"}) {
      const std::string path = "\\" + shown(unreadable);
      ASSERT_EQ(totals.count(path), 1U) << path;
      EXPECT_EQ(totals.at(path), 0);
      // "nosearch" may still show its subdirectory's name, with 0 bytes,
      // when the host tells entry types in the listing.
      for (const auto& [below, size] : totals) {
        if (below.rfind(path + "\\", 0) == 0) {
          EXPECT_EQ(size, 0) << below;
        }
      }
    }
    EXPECT_EQ(totals.count("\\" + shown("locked") + "\\" + shown("sub")), 0U);
    EXPECT_EQ(totals.count("\\" + shown("noread") + "\\" + shown("sub")), 0U);
  }
}

TEST_F(UnreadableTreeTest, AnUnreadableBaseIsOneEmptyLine) {
  for (const Edition& edition : Editions()) {
    for (const char* base : {"locked", "noread", "mid/x/locked"}) {
      SCOPED_TRACE(edition.name + " in " + base);
      const std::vector<ReportLine> lines = WholeReport(edition, RunIn(edition, tree, base, options));
      ASSERT_EQ(lines.size(), 1U);
      EXPECT_EQ(lines[0].size, 0);
    }
  }
}

// Where every directory either reads or does not, the report is exactly
// what the run's user can see.
TEST_F(UnreadableTreeTest, TheReportIsWhatTheRunsUserCanSee) {
  const std::string mid = tree.Path("mid");
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun run = RunIn(edition, tree, mid, options);
    if (!edition.short_names) {
      const std::string lines = AsRunUser(user, [&] { return ReferenceLines32(mid, mid, CapacityOf(tree.Root())); });
      EXPECT_EQ(run.out, ReferenceHeader32(mid) + lines + ReferenceRule32());
    } else {
      const std::string outline = AsRunUser(user, [&] { return OutlineOf(WalkTree(mid), mid, edition, true); });
      EXPECT_EQ(OutlineOf(WholeReport(edition, run), true), outline);
    }
  }
}

// ---- A tree that changes while it is scanned ----------------------------------------

// Slots of the changing part, each stepping through what can happen to a
// directory under a scan: renamed away and back, swapped with a file in one
// step, removed, and its name reused by a file, a link into the stable part
// and a FIFO.
class Churn {
 public:
  static constexpr int kSlots = 40;
  static constexpr std::int64_t kSlotBytes = 7 + 11;  // a slot directory and what is in it
  static constexpr std::int64_t kSpareBytes = 13;     // the file each slot is swapped with
  static constexpr int kDeepLevels = 100;             // each with a file of one byte

  // The changing part below `dir`; `deep` adds a chain deeper than the
  // programs keep descriptors for, renamed in its middle.
  Churn(const std::string& dir, bool deep) : deep_(deep) {
    dir_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir_ >= 0, "open " + dir);
    for (int slot = 0; slot < kSlots; ++slot) {
      MakeSlot(Slot(slot));
      Check(WriteFileAt(dir_, Spare(slot), kSpareBytes), "make a spare");
    }
    if (!deep_) return;
    std::string path = "deep";
    Check(mkdirat(dir_, path.c_str(), 0755) == 0, "mkdir deep");
    for (int level = 0; level < kDeepLevels; ++level) {
      Check(mkdirat(dir_, (path + "/s").c_str(), 0755) == 0 && WriteFileAt(dir_, path + "/f", 1), "fill deep");
      path += "/d";
      Check(mkdirat(dir_, path.c_str(), 0755) == 0, "mkdir deep");
      if (level == kDeepLevels / 2) middle_ = path;
    }
  }
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;
  ~Churn() {
    Stop();
    close(dir_);
  }

  // The most the changing part can hold at any moment, counted twice over:
  // a name renamed while its directory is listed may show under both names.
  std::int64_t MostBytes() const { return 2 * (kSlots * (kSlotBytes + kSpareBytes) + (deep_ ? kDeepLevels : 0)); }

  // Changes the slots in a child process until Stop.
  void Start() {
    child_ = fork();
    Check(child_ >= 0, "fork");
    if (child_ != 0) return;
    std::vector<int> phase(kSlots, 0);
    const std::string renamed = middle_.empty() ? "" : middle_.substr(0, middle_.size() - 1) + "e";
    unsigned random_state = 1;
    for (bool away = false;; away = !away) {
      const int slot = static_cast<int>(rand_r(&random_state) % kSlots);
      Step(slot, phase[static_cast<std::size_t>(slot)]);
      if (deep_) renameat(dir_, (away ? renamed : middle_).c_str(), dir_, (away ? middle_ : renamed).c_str());
    }
  }

  void Stop() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  static std::string Slot(int slot) { return "slot" + std::to_string(slot); }
  static std::string Spare(int slot) { return "spare" + std::to_string(slot); }

  void MakeSlot(const std::string& name) {
    mkdirat(dir_, name.c_str(), 0755);
    WriteFileAt(dir_, name + "/f", 7);
    mkdirat(dir_, (name + "/inner").c_str(), 0755);
    WriteFileAt(dir_, name + "/inner/f", 11);
  }

  void RemoveSlot(const std::string& name) {
    unlinkat(dir_, (name + "/inner/f").c_str(), 0);
    unlinkat(dir_, (name + "/inner").c_str(), AT_REMOVEDIR);
    unlinkat(dir_, (name + "/f").c_str(), 0);
    unlinkat(dir_, name.c_str(), AT_REMOVEDIR);
  }

  // One step of a slot through: directory, renamed, directory, swapped with
  // a file, directory, removed, file, link, FIFO, directory again.
  void Step(int slot, int& phase) {
    const std::string name = Slot(slot);
    const std::string spare = Spare(slot);
    const std::string away = "away" + std::to_string(slot);
    switch (phase) {
      case 0:
        renameat(dir_, name.c_str(), dir_, away.c_str());
        break;
      case 1:
        renameat(dir_, away.c_str(), dir_, name.c_str());
        break;
      case 2:
      case 3:
        renameat2(dir_, name.c_str(), dir_, spare.c_str(), RENAME_EXCHANGE);
        break;
      case 4:
        RemoveSlot(name);
        break;
      case 5:
        WriteFileAt(dir_, name, kSpareBytes);
        break;
      case 6:
        unlinkat(dir_, name.c_str(), 0);
        symlinkat("../stable", dir_, name.c_str());
        break;
      case 7:
        unlinkat(dir_, name.c_str(), 0);
        mkfifoat(dir_, name.c_str(), 0644);
        break;
      default:
        unlinkat(dir_, name.c_str(), 0);
        MakeSlot(name);
        break;
    }
    phase = (phase + 1) % 9;
  }

  int dir_ = -1;
  bool deep_;
  std::string middle_;
  pid_t child_ = -1;
};

// A node holds at least what its children hold.
void ExpectTotalsAddUp(const std::vector<ReportLine>& lines) {
  std::vector<std::pair<std::int64_t, std::int64_t>> open;  // size and children's sum, by depth
  const auto close_to = [&](std::size_t depth) {
    while (open.size() > depth) {
      EXPECT_GE(open.back().first, open.back().second) << "at depth " << open.size() - 1;
      const std::int64_t size = open.back().first;
      open.pop_back();
      if (!open.empty()) open.back().second += size;
    }
  };
  for (const ReportLine& line : lines) {
    close_to(line.depth);
    open.emplace_back(line.size, 0);
  }
  close_to(0);
}

// The lines of the subtree whose top line has `path`, or none.
std::vector<ReportLine> Subtree(const std::vector<ReportLine>& lines, const std::string& path) {
  std::vector<ReportLine> part;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].path != path) continue;
    part.push_back(lines[i]);
    for (std::size_t j = i + 1; j < lines.size() && lines[j].depth > lines[i].depth; ++j) part.push_back(lines[j]);
    break;
  }
  return part;
}

std::string SharesOf(const std::vector<ReportLine>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "-" : lines[i].rel) + " " + lines[i].abs + "\n";
  return out;
}

TEST(HostileTreeTest, ATreeChangingUnderTheScanEndsNormallyAndItsStablePartIsExact) {
  constexpr int kRunsPerEdition = 4;
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    FixtureTree tree;
    tree.Dir("stable");
    for (int s = 0; s < 10; ++s) {
      const std::string dir = "stable/s" + std::to_string(s);
      tree.Dir(dir);
      tree.File(dir + "/f", 1000 + s);
      for (int t = 0; t < 4; ++t) {
        tree.Dir(dir + "/t" + std::to_string(t));
        tree.File(dir + "/t" + std::to_string(t) + "/f", 10 * t + s);
      }
    }
    // Whatever followed the link into here would count a gigabyte too many.
    tree.File("stable/s0/huge", std::int64_t{1} << 30);
    tree.Dir("churn");
    Churn churn(tree.Path("churn"), !edition.short_names);

    const std::string root = tree.Root();
    const auto shown = [&](const std::string& name) { return edition.short_names ? UpperCase(name) : name; };
    const std::string stable = root + "\\" + shown("stable");
    const std::string churned = root + "\\" + shown("churn");
    const std::int64_t capacity = CapacityOf(root);
    const std::string stable_outline = OutlineOf(WalkTree(tree.Path("stable")), stable, edition, true, 1);
    const ReadReport stable_lines = ReadReportLines(
        ReferenceHeader32(stable) + ReferenceLines32(stable, tree.Path("stable"), capacity) + ReferenceRule32(),
        report_format::kDirgauge);

    churn.Start();
    for (int run_number = 0; run_number < kRunsPerEdition; ++run_number) {
      SCOPED_TRACE(run_number);
      // Every other run on one CPU, where the scan reads every directory itself.
      const RunOptions options{.one_cpu = run_number % 2 == 1};
      const std::vector<ReportLine> lines = WholeReport(edition, RunIn(edition, tree, root, options));
      ASSERT_FALSE(lines.empty());
      ExpectTotalsAddUp(lines);
      const std::vector<ReportLine> stable_part = Subtree(lines, stable);
      const std::vector<ReportLine> churn_part = Subtree(lines, churned);
      ASSERT_FALSE(stable_part.empty());
      ASSERT_FALSE(churn_part.empty());
      EXPECT_EQ(lines[0].size, stable_part[0].size + churn_part[0].size);
      EXPECT_EQ(OutlineOf(stable_part, true), stable_outline);
      EXPECT_LE(churn_part[0].size, churn.MostBytes());
      // The stable part's shares of its own total and of the drive do not
      // depend on what the other part held at the time.
      if (!edition.short_names) {
        EXPECT_EQ(SharesOf(stable_part), SharesOf(stable_lines.lines));
      }
    }
    churn.Stop();
  }
}

// ---- Paths beyond PATH_MAX ------------------------------------------------------------

// A trunk 500 levels deep whose paths pass PATH_MAX after some 130 levels,
// with a branch at every level, so that after each return from deep down
// the scan must find its way back to directories whose descriptors it gave
// up long before.
TEST(HostileTreeTest, ABroomFarBeyondPathMaxIsReportedInFullWithFewDescriptors) {
  constexpr int kLevels = 500;
  const std::string trunk(30, 't');
  FixtureTree tree;
  int fd = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < kLevels; ++level) {
    // Made in both orders, so that hosts list the branch before the trunk
    // at some levels and after it at others.
    const auto branch = [&] {
      Check(mkdirat(fd, "branch", 0755) == 0 && mkdirat(fd, "branch/twig", 0755) == 0 &&
                WriteFileAt(fd, "branch/twig/f", static_cast<std::size_t>(1000 + level)),
            "make a branch");
    };
    if (level % 2 == 0) branch();
    Check(mkdirat(fd, trunk.c_str(), 0755) == 0 && WriteFileAt(fd, "f", static_cast<std::size_t>(level % 10 + 1)),
          "grow the trunk");
    if (level % 2 != 0) branch();
    const int next = openat(fd, trunk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    Check(fd >= 0, "open the trunk");
  }
  close(fd);
  const std::string root = tree.Root();
  const std::string expected =
      ReferenceHeader32(root) + WalkedLines32(WalkTree(root), root, CapacityOf(root)) + ReferenceRule32();
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 8 + 1 + 3 * kLevels + 1);

  struct Case {
    const char* what;
    long limit;     // RLIMIT_NOFILE of the run
    int inherited;  // descriptors the run starts with besides the standard three
  };
  const Case cases[] = {
      {"ulimit -n 256", 256, 0},
      {"ulimit -n 64", 64, 0},
      // Descriptors inherited from a shell, an editor or a build tool are
      // not free: running out of them must not pass for an unreadable
      // directory, whose subtree would go missing under status 0.
      {"ulimit -n 64 with 52 descriptors inherited", 64, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> inherited;
    for (int i = 0; i < c.inherited; ++i) inherited.push_back(open("/dev/null", O_RDONLY));
    const ProgramRun run = RunProgram(DIRGAUGE_PATH, {root}, {.cwd = root, .open_files_limit = c.limit});
    for (int descriptor : inherited) close(descriptor);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FirstDifference(expected, run.out), "");
  }
}

}  // namespace
}  // namespace dirgauge::testing
