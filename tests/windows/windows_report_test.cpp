// Both Windows programs under Wine, reporting trees the test builds: byte
// for byte against the reference made from the host's own listing, against
// the Linux programs on the same tree, from typed bases of every form, and
// on a chain deeper than a thread's usual stack takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editions.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/reference_report.h"
#include "tests/support/run_program.h"
#include "tests/windows/host_listing.h"
#include "tests/windows/windows_reference.h"
#include "tests/windows/wine.h"

namespace dirgauge::testing {
namespace {

// A scratch folder named "dg" and six letters or digits: a plain 8.3 name,
// so that the DOS edition's view of a working directory below it can be
// told without asking the host.
class Scratch : public FixtureTree {
 public:
  Scratch() : FixtureTree("dg") {}

  // Wine keeps the DOS attributes a Unix file system cannot hold in this
  // extended attribute. Where the file system takes no such attribute the
  // directory stays plain, and the references, which read the host's
  // attributes, expect it to be entered.
  void DosAttributes(const std::string& relative, const char* hex) const {
    setxattr(Path(relative).c_str(), "user.DOSATTRIB", hex, std::string(hex).size(), 0);
  }
};

std::string Expected32(const std::string& typed, const std::string& shown, const HostListing& listing) {
  return ReferenceHeader32(typed) + ReferenceLinesWin32(listing, shown, listing.capacity) + ReferenceRule32();
}

std::string Expected16(const std::string& typed, const std::string& shown, const HostListing& listing,
                       const std::map<std::u16string, std::string>& made_names = {}) {
  return ReferenceHeader16(typed) + ReferenceLinesWin16(listing, shown, DosCapacity(listing), made_names) +
         ReferenceRule16();
}

// "Z:\TMP\DG1A2B3C\TREE" for "/tmp/dg1a2b3c/tree", when every component is
// a plain name that is its own 8.3 name once upper-cased; empty otherwise.
std::string AsDosPath(const std::string& host) {
  std::string shown = "Z:";
  std::stringstream components(host);
  for (std::string component; std::getline(components, component, '/');) {
    if (component.empty()) continue;
    if (component.size() > 8) return "";
    for (char& c : component) {
      if (!std::isalnum(static_cast<unsigned char>(c))) return "";
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    shown += "\\" + component;
  }
  return shown;
}

// Everything the host can put in a tree's way: attributes of both kinds,
// names in UTF-16 that need more than one byte, a control character, links
// of three kinds, a total past 32 bits.
void BuildGoldenTree(const Scratch& scratch) {
  scratch.Dir("tree");
  scratch.File("tree/readme.txt", 1000);
  scratch.File("tree/ro.txt", 300);
  chmod(scratch.Path("tree/ro.txt").c_str(), 0444);
  scratch.File("tree/.dotfile", 20);  // hidden files count
  scratch.Dir("tree/docs");
  scratch.File("tree/docs/a.txt", 300);
  scratch.Dir("tree/docs/old");
  scratch.File("tree/docs/old/b", 100);
  scratch.Dir("tree/Projects2024");  // a long name: the host's 8.3 name
  scratch.File("tree/Projects2024/huge.img", 5'000'000'000);
  scratch.Dir("tree/empty");
  scratch.Dir("tree/rodir");  // read-only: still entered
  scratch.File("tree/rodir/f", 50);
  chmod(scratch.Path("tree/rodir").c_str(), 0555);
  scratch.Dir("tree/h\xc3\xa9llo w\xc3\xb6rld");  // two-byte UTF-8
  scratch.File("tree/h\xc3\xa9llo w\xc3\xb6rld/f", 7);
  scratch.Dir("tree/\xe4\xb8\xad\xe6\x96\x87");  // three-byte UTF-8
  scratch.File("tree/\xe4\xb8\xad\xe6\x96\x87/f", 5);
  scratch.Dir("tree/d\xf0\x9f\x98\x80");  // a surrogate pair in UTF-16
  scratch.File("tree/d\xf0\x9f\x98\x80/f", 9);
  scratch.Dir("tree/ctl\x01x");  // shown with '?', still entered
  scratch.File("tree/ctl\x01x/f", 3);
  scratch.Dir("tree/.cache");  // hidden by its name
  scratch.File("tree/.cache/f", 999);
  scratch.Dir("tree/hidden");  // hidden by its attribute
  scratch.File("tree/hidden/f", 11);
  scratch.DosAttributes("tree/hidden", "0x2");
  scratch.Dir("tree/system");
  scratch.File("tree/system/f", 13);
  scratch.DosAttributes("tree/system", "0x4");
  scratch.Symlink("tree/link-dir", "docs");  // a reparse point: not entered
  scratch.Symlink("tree/link-file", "readme.txt");
  scratch.Symlink("tree/dangling", "nowhere");
  scratch.HardLink("tree/readme.txt", "tree/hard.txt");  // each link counts
}

// The one directory of the golden tree that Wine gives no 8.3 name although
// its long name is none: the 8.3 rule makes one of it.
const std::map<std::u16string, std::string> kGoldenMadeNames = {{u"ctl\x01x", "CTL_X~1"}};

TEST(WindowsReportTest, BothEditionsReportATreeByteForByteWithAnArgumentAndFromTheWorkingDirectory) {
  Scratch scratch;
  BuildGoldenTree(scratch);
  const std::string tree = scratch.Path("tree");
  const std::string typed = OnDriveZ(tree);
  const HostListing listing = ListHostTree(typed, tree);

  const ProgramRun run32 = RunUnderWine(DirgaugeExe(), {typed}, {.cwd = tree});
  EXPECT_EQ(run32.status, 0) << run32.err;
  EXPECT_EQ(run32.out, Expected32(typed, typed, listing));
  const ProgramRun run16 = RunUnderWine(Dirgauge16Exe(), {typed}, {.cwd = tree});
  EXPECT_EQ(run16.status, 0);
  EXPECT_EQ(run16.out, Expected16(typed, typed, listing, kGoldenMadeNames));

  const ProgramRun found32 = RunUnderWine(DirgaugeExe(), {}, {.cwd = tree});
  EXPECT_EQ(found32.status, 0) << found32.err;
  EXPECT_EQ(found32.out, Expected32(typed, typed, listing));
  const std::string dos_cwd = AsDosPath(tree);
  if (dos_cwd.empty()) GTEST_SKIP() << tree << " has a component that is no plain 8.3 name";
  const ProgramRun found16 = RunUnderWine(Dirgauge16Exe(), {}, {.cwd = tree});
  EXPECT_EQ(found16.status, 0);
  EXPECT_EQ(found16.out, Expected16(dos_cwd, dos_cwd, listing, kGoldenMadeNames));
}

std::vector<std::string> SortedLines(const std::string& report) {
  std::vector<std::string> lines;
  std::stringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Named the same way (by the Linux path, from the host root), a tree
// without links and with plain names gets the same report from the Linux
// and the Windows build of either edition: the same lines, each host giving
// siblings in its own order.
TEST(WindowsReportTest, TheLinuxAndWindowsBuildsGiveTheSameReport) {
  Scratch scratch;
  scratch.Dir("tree");
  scratch.File("tree/a", 10);
  scratch.File("tree/.h", 5);
  scratch.File("tree/ro", 3);
  chmod(scratch.Path("tree/ro").c_str(), 0444);
  scratch.Dir("tree/sub1");
  scratch.File("tree/sub1/f", 100);
  scratch.Dir("tree/sub1/deeper");
  scratch.File("tree/sub1/deeper/g", 1);
  scratch.Dir("tree/sub2");
  scratch.File("tree/sub2/big", 5'000'000'000);
  scratch.Dir("tree/.dot");
  scratch.File("tree/.dot/x", 7);
  scratch.Dir("tree/empty");
  const std::string tree = scratch.Path("tree");
  const std::map<std::string, std::string> windows = {{"dirgauge", DirgaugeExe()}, {"dirgauge16", Dirgauge16Exe()}};
  for (const Edition& edition : Editions()) {
    SCOPED_TRACE(edition.name);
    const ProgramRun on_linux = RunProgram(edition.program, {tree}, {.cwd = "/"});
    const ProgramRun on_windows = RunUnderWine(windows.at(edition.name), {tree}, {.cwd = "/"});
    ASSERT_EQ(on_linux.status, 0) << on_linux.err;
    EXPECT_EQ(on_windows.status, 0) << on_windows.err;
    EXPECT_EQ(SortedLines(on_windows.out), SortedLines(on_linux.out));
  }
}

// How typed bases are read: the host reads them, so every form Windows
// takes works; the report shows the base as typed, a drive root cut to its
// letter and colon.
TEST(WindowsReportTest, ReadsTypedBasesAsTheHostDoes) {
  Scratch scratch;
  scratch.Dir("tree");
  scratch.Dir("tree/Data");
  scratch.File("tree/Data/g", 2);
  scratch.Dir("tree/Data/Sub");
  scratch.File("tree/Data/Sub/f", 5);
  scratch.Dir("tree/h\xc3\xa9llo");
  scratch.File("tree/h\xc3\xa9llo/f", 4);
  scratch.Dir("other");
  scratch.File("other/x", 9);
  scratch.Dir("other/in");
  const std::string tree = scratch.Path("tree");
  const WineDrive drive_y('Y', scratch.Path("other"));
  const std::string z_tree = OnDriveZ(tree);
  std::string slashed = "z:" + tree + "/Data";
  struct Case {
    std::string typed;
    std::string shown;   // the base in the report lines
    std::string target;  // the Windows directory it names
  };
  const std::vector<Case> cases = {
      {z_tree + "\\Data", z_tree + "\\Data", z_tree + "\\Data"},
      {slashed, slashed, z_tree + "\\Data"},    // drive letter in lower case, slashes
      {"Data", "Data", z_tree + "\\Data"},      // relative to the working directory
      {"Z:Data", "Z:Data", z_tree + "\\Data"},  // relative, with the drive
      {"..\\other", "..\\other", OnDriveZ(scratch.Path("other"))},
      {"DATA\\sub", "DATA\\sub", z_tree + "\\Data\\Sub"},           // letter case is the host's business
      {"h\xc3\xa9llo", "h\xc3\xa9llo", z_tree + "\\h\xc3\xa9llo"},  // typed in UTF-8
      {"Y:\\", "Y:", "Y:\\"},                                       // another drive, its root
      {"Q:\\", "Q:", "Q:\\"},                                       // a letter with no drive behind it
      {"missing", "missing", z_tree + "\\missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The shares of the capacity are those of the current drive, Z:.
    const HostListing listing = ListHostTree(c.target, tree);
    const ProgramRun run = RunUnderWine(DirgaugeExe(), {c.typed}, {.cwd = tree});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Expected32(c.typed, c.shown, listing));
  }
}

// The DOS edition reads typed bases through the host too, so a typed 8.3
// name is the host's to resolve (under Wine, Wine's own 8.3 names).
TEST(WindowsReportTest, TheDosEditionReadsTypedBasesAndShortNamesAsTheHostDoes) {
  Scratch scratch;
  scratch.Dir("tree");
  scratch.Dir("tree/Projects2024");
  scratch.Dir("tree/Projects2024/Sub");
  scratch.File("tree/Projects2024/Sub/f", 5);
  const std::string tree = scratch.Path("tree");
  const std::string z_tree = OnDriveZ(tree);
  std::string short_name;
  for (const HostEntry& entry : ListHostTree(z_tree, tree).entries) {
    if (entry.name != u"Projects2024") continue;
    for (char16_t unit : entry.short_name) short_name += static_cast<char>(unit);
  }
  ASSERT_FALSE(short_name.empty()) << "the host gives Projects2024 no 8.3 name";
  const std::string typed_short = z_tree + "\\" + short_name;
  struct Case {
    std::string typed;
    std::string target;
  };
  const std::vector<Case> cases = {
      {typed_short, z_tree + "\\Projects2024"},
      {"projects2024", z_tree + "\\Projects2024"},
      {"missing", z_tree + "\\missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const HostListing listing = ListHostTree(c.target, tree);
    const ProgramRun run = RunUnderWine(Dirgauge16Exe(), {c.typed}, {.cwd = tree});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Expected16(c.typed, c.typed, listing));
  }
}

// A thread's usual stack (1 or 2 MiB) would not hold this many levels of the
// scan; the 32-bit edition runs its scan on a stack of its own. Under Wine
// the depth is bounded by the Linux path limit (4,096 bytes), not by
// Windows' (32,767 characters).
TEST(WindowsReportTest, ReportsAChainTwoThousandLevelsDeep) {
  Scratch scratch;
  scratch.Dir("tree");
  constexpr int kDepth = 2000;
  scratch.Chain("tree", kDepth, "d");
  const std::string typed = OnDriveZ(scratch.Path("tree"));
  const ProgramRun run = RunUnderWine(DirgaugeExe(), {typed}, {.cwd = scratch.Path("tree")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 8 + kDepth + 1 + 1);
  std::string deepest = typed;
  for (int level = 0; level < kDepth; ++level) deepest += "\\d";
  const std::string last_line =
      "         0  0.00%  0.00% " + std::string(2 * (kDepth + 1), ' ') + deepest + " \r\n" + ReferenceRule32();
  ASSERT_GE(run.out.size(), last_line.size());
  EXPECT_EQ(run.out.substr(run.out.size() - last_line.size()), last_line);
}

}  // namespace
}  // namespace dirgauge::testing
