// The POSIX host's searches of a subdirectory: the text that names the entry
// an open search handed out last reaches that entry through the search.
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
// The open search that handed out such an entry last, started last, is the
// one meant, as the scan nests them; read as typed, the text would always
// lead to a/b. A text whose directory is not what an open search was
// started by is read as typed, even when it ends in a name one handed out.
TEST(HostSearchTest, ATextMeansTheEntryTheInnermostSearchHandedOut) {
  const FixtureTree tree;
  tree.Dir("a");
  tree.Dir("a/b");
  tree.File("a/b/in_b", 111);
  tree.Dir("a\\b");
  tree.File("a\\b/in_a_b", 222);
  tree.Dir("c");
  tree.Dir("c/b");
  tree.File("c/b/in_c_b", 444);
  const std::unique_ptr<Platform> host = NewHost32Platform();
  ASSERT_EQ(host->Prepare(), HostStatus::kOk);
  const std::string top = tree.Root();

  ffblk top_rec;
  ffblk a_rec;
  ASSERT_TRUE(SearchOnTo(*host, top_rec, host->FindFirst(top + "\\*.*", &top_rec, FA_DIREC), "a"));
  ASSERT_TRUE(SearchOnTo(*host, a_rec, host->FindFirst(top + "\\a\\*.*", &a_rec, FA_DIREC), "b"));
  // The same directory again: the record's entries serve it, "a" stays open.
  ASSERT_TRUE(SearchOnTo(*host, top_rec, host->FindFirst(top + "\\*.*", &top_rec, FA_DIREC), "a\\b"));

  const struct {
    const char* what;
    std::string text;
    bool close_a_first;
    const char* file;
    std::int64_t size;
  } cases[] = {
      {"a's b, with a's search open", top + "\\a\\b", false, "in_b", 111},
      {"another directory's b, read as typed", top + "\\c\\b", false, "in_c_b", 444},
      {"top's a\\b, once a's search is closed", top + "\\a\\b", true, "in_a_b", 222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.close_a_first) host->FindClose(&a_rec);
    ffblk child;
    ASSERT_EQ(host->FindFirst(c.text + "\\*.*", &child, kFileMask), 0);
    EXPECT_STREQ(child.ff_name, c.file);
    EXPECT_EQ(child.ff_fsize, c.size);
    // The second pass of the same child, as the scan makes it, finds it again.
    ASSERT_EQ(host->FindFirst(c.text + "\\*.*", &child, kFileMask), 0);
    EXPECT_STREQ(child.ff_name, c.file);
    EXPECT_NE(host->FindNext(&child), 0);
    host->FindClose(&child);
  }
  EXPECT_EQ(host->SearchStatus(), HostStatus::kOk);
  host->FindClose(&top_rec);
}

}  // namespace
}  // namespace dirgauge::testing
