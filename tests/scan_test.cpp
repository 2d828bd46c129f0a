// The scan and the writer on trees whose order, attributes and sizes the test
// decides, through an edition that keeps its paths as strings and writes its
// lines into a string.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/dirtree.h"
#include "tests/support/memory_platform.h"

namespace dirgauge {
namespace {

// Paths kept as strings, shares as doubles, lines written into a string,
// nodes and links from deques: everything a run holds is in the edition.
struct TestEdition {
  using PathType = std::string;
  using Share = double;
  explicit TestEdition(Platform& searched) : host(searched) {}
  Platform& Host() { return host; }
  static PathType JoinPath(const PathType& parent, const char* name) { return parent + "\\" + name; }
  static void AppendPath(const PathType& path, std::string& out) { out += path; }
  // The guard keeps 0 of 0 from becoming NaN, which would print as text instead of 0.00.
  static Share Percent(std::int64_t part, std::int64_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole) * 100.0;
  }
  // A deque's emplace_back leaves earlier elements where they are, so pointers between nodes and
  // links hold while the tree grows. The edition owns them all, and nothing is freed singly.
  TreeTree<TestEdition>* NewNode() { return &nodes.emplace_back(); }
  NextList<TestEdition>* NewLink() { return &links.emplace_back(); }
  struct CallFrame {
    explicit CallFrame(TestEdition&) {}
  };
  // Throwing satisfies the noreturn promise and makes a host failure fail the test, since no test
  // here catches it.
  [[noreturn]] void StopForHost(HostStatus) { throw std::runtime_error("the host failed"); }
  // The "|" closes each number, so the blanks of the indent that follows can be told apart in the
  // expected text.
  void WriteSize(std::int64_t size) { lines += std::to_string(size) + "|"; }
  void WriteShare(Share share, ShareColumn) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f|", share);
    lines += text;
  }
  void WriteIndent(std::int32_t blanks) { lines.append(static_cast<std::size_t>(blanks), ' '); }
  void WritePathAndLineEnd(const PathType& path) { lines += path + "\n"; }

  Platform& host;
  std::string lines;
  std::deque<TreeTree<TestEdition>> nodes;
  std::deque<NextList<TestEdition>> links;
};

// Members are built in the order declared, and each refers to the one before: the edition to the
// platform, the run to the edition. With a capacity of 1000, a size of 400 is a share of 40.00.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { platform.AddRoot("C:"); }
  TreeTree<TestEdition>* Scan() { return GetDirectorySize(run, std::string("C:")); }
  // Nothing here empties the edition's lines, so a second call in one test would return both
  // reports joined.
  std::string Report(const TreeTree<TestEdition>* root) {
    WriteDirectoryInfos(run, root);
    return edition.lines;
  }
  MemoryPlatform platform;
  TestEdition edition{platform};
  ReportRun<TestEdition> run{edition, 1000};
};

// Stops at the link without a branch, not at a null link, so even a childless directory needs one
// link in next.
int Children(const TreeTree<TestEdition>* node) {
  int count = 0;
  const NextList<TestEdition>* link = node->next;
  for (; link->branch != nullptr; link = link->nextbranch) ++count;
  EXPECT_EQ(link->nextbranch, nullptr) << "a child list ends in exactly one empty link";
  return count;
}

TEST_F(ScanTest, CountsEveryKindOfFileButDescendsOnlyIntoPlainDirectories) {
  // The counted sizes are powers of two, adding up to 31, so a wrong total shows which file was
  // missed.
  platform.AddFile("C:\\plain", 1);
  platform.AddFile("C:\\hidden", 2, FA_HIDDEN | FA_ARCH);
  platform.AddFile("C:\\system", 4, FA_SYSTEM);
  platform.AddFile("C:\\readonly", 8, FA_RDONLY | FA_ARCH);
  platform.AddDirectory("C:\\DOS");
  platform.AddFile("C:\\DOS\\a", 16);
  platform.AddDirectory("C:\\.dot");
  platform.AddFile("C:\\.dot\\a", 100);
  // Each attribute is tried alone beside FA_DIREC; one directory wrongly entered would add 1000 to
  // the total.
  for (std::uint8_t extra : {FA_RDONLY, FA_HIDDEN, FA_SYSTEM, FA_ARCH}) {
    const std::string name = "C:\\marked" + std::to_string(extra);
    platform.AddDirectory(name, static_cast<std::uint8_t>(FA_DIREC | extra));
    platform.AddFile(name + "\\a", 1000);
  }
  const TreeTree<TestEdition>* root = Scan();
  EXPECT_EQ(root->Size, 1 + 2 + 4 + 8 + 16);
  EXPECT_EQ(Children(root), 1);
  EXPECT_EQ(root->next->branch->Path, "C:\\DOS");
  EXPECT_EQ(platform.OpenSearches(), 0U);
}

TEST_F(ScanTest, KeepsSearchOrderAndSetsSharesOfParentAndCapacity) {
  platform.AddDirectory("C:\\Z");
  platform.AddFile("C:\\Z\\f", 300);
  platform.AddDirectory("C:\\A");
  platform.AddFile("C:\\A\\f", 100);
  platform.AddDirectory("C:\\A\\EMPTY");
  platform.AddDirectory("C:\\M");
  const TreeTree<TestEdition>* root = Scan();
  // Columns are size, share of parent, share of capacity: for Z, 300 of 400 is 75.00 and 300 of
  // 1000 is 30.00. The root has no parent and shows 0.00. Z stays ahead of A, and A's child comes
  // before M.
  EXPECT_EQ(Report(root),
            "400|0.00|40.00|  C:\n"
            "300|75.00|30.00|    C:\\Z\n"
            "100|25.00|10.00|    C:\\A\n"
            "0|0.00|0.00|      C:\\A\\EMPTY\n"
            "0|0.00|0.00|    C:\\M\n");
  EXPECT_EQ(run.LeftIns, 0);
}

TEST_F(ScanTest, ChildrenOfAnEmptyParentKeepAZeroShare) {
  platform.AddDirectory("C:\\E");
  platform.AddDirectory("C:\\E\\F");
  const TreeTree<TestEdition>* root = Scan();
  EXPECT_EQ(Report(root), "0|0.00|0.00|  C:\n0|0.00|0.00|    C:\\E\n0|0.00|0.00|      C:\\E\\F\n");
}

// A base typed with "/" reaches the same tree, as on the hosts; the report
// keeps the base as typed and joins its children with "\\".
TEST_F(ScanTest, ABaseTypedWithSlashesFindsItsTree) {
  platform.AddDirectory("C:\\data");
  platform.AddFile("C:\\data\\f", 5);
  // Added with "/" below a directory added with "\\", so the total of 5 + 7 = 12 needs both
  // spellings to name one directory.
  platform.AddDirectory("C:/data/sub");
  platform.AddFile("C:/data/sub/g", 7);
  const TreeTree<TestEdition>* root = GetDirectorySize(run, std::string("C:/data"));
  EXPECT_EQ(Report(root), "12|0.00|1.20|  C:/data\n7|58.33|0.70|    C:/data\\sub\n");
}

TEST_F(ScanTest, AMissingBaseIsOneEmptyDirectory) {
  // A missing base must not reach StopForHost, whose exception would fail the test.
  const TreeTree<TestEdition>* root = GetDirectorySize(run, std::string("C:\\missing"));
  EXPECT_EQ(root->Size, 0);
  EXPECT_EQ(Children(root), 0);
  EXPECT_EQ(root->absPerc, 0.0);
}

}  // namespace
}  // namespace dirgauge
