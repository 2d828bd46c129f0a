// The POSIX host's searches of a subdirectory started through the record
// that handed it out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/platform.h"
#include "tests/support/fixture_tree.h"

namespace dirgauge::testing {
namespace {

// Searches `rec` on to the entry `name`; false at the end of the search.
bool SearchOnTo(Platform& host, ffblk& rec, int found, const char* name) {
  for (; found == 0; found = host.FindNext(&rec)) {
    if (std::strcmp(rec.ff_name, name) == 0) return true;
  }
  return false;
}

// A POSIX name may hold a backslash, so the text "top\a\b" names two
// directories at once: top's entry "a\b", and the entry "b" of top's "a".
// With both handed out, each record's child is the one it handed out.
TEST(HostSearchTest, AChildIsTheEntryItsParentsRecordHandedOut) {
  const FixtureTree tree;
  tree.Dir("a");
  tree.Dir("a/b");
  tree.File("a/b/in_b", 111);
  tree.Dir("a\\b");
  tree.File("a\\b/in_a_b", 222);
  const std::unique_ptr<Platform> host = NewHost32Platform();
  ASSERT_EQ(host->Prepare(), HostStatus::kOk);
  const std::string top = tree.Root();

  ffblk top_rec;
  ffblk a_rec;
  ASSERT_TRUE(SearchOnTo(*host, top_rec, host->FindFirst(top + "\\*.*", &top_rec, FA_DIREC), "a"));
  ASSERT_TRUE(SearchOnTo(*host, a_rec, host->FindFirstOfChild(top_rec, top + "\\a\\*.*", &a_rec, FA_DIREC), "b"));
  // The same directory again: the record's entries serve it, "a" stays open.
  ASSERT_TRUE(SearchOnTo(*host, top_rec, host->FindFirst(top + "\\*.*", &top_rec, FA_DIREC), "a\\b"));

  const struct {
    const char* parent;
    const ffblk* rec;
    const char* file;
    std::int64_t size;
  } cases[] = {{"top", &top_rec, "in_a_b", 222}, {"a", &a_rec, "in_b", 111}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    ffblk child;
    ASSERT_EQ(host->FindFirstOfChild(*c.rec, top + "\\a\\b\\*.*", &child, kFileMask), 0);
    EXPECT_STREQ(child.ff_name, c.file);
    EXPECT_EQ(child.ff_fsize, c.size);
    // The second pass of the same child, as the scan makes it, finds it again.
    ASSERT_EQ(host->FindFirstOfChild(*c.rec, top + "\\a\\b\\*.*", &child, kFileMask), 0);
    EXPECT_STREQ(child.ff_name, c.file);
    EXPECT_NE(host->FindNext(&child), 0);
    host->FindClose(&child);
  }
  EXPECT_EQ(host->SearchStatus(), HostStatus::kOk);
  host->FindClose(&a_rec);
  host->FindClose(&top_rec);
}

}  // namespace
}  // namespace dirgauge::testing
