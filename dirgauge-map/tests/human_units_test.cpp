// Sizes as people read them. The cases of human_sizes.tsv are shared with
// the page's script, so that the two can never tell a size differently.
#include "dirgauge-map/human_units.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

namespace {

// Splits a row at its first tab into a byte count and the text HumanBytes must give for it.
TEST(HumanUnits, EveryCaseOfTheSharedTable) {
  std::ifstream table(HUMAN_SIZES_TSV);
  ASSERT_TRUE(table) << HUMAN_SIZES_TSV;
  int cases = 0;
  for (std::string row; std::getline(table, row);) {
    SCOPED_TRACE(row);
    const std::size_t tab = row.find('\t');
    ASSERT_NE(tab, std::string::npos);
    std::int64_t bytes = 0;
    // The parse must end exactly at the tab, so a count such as "12x" fails the row instead of
    // being read as 12.
    const auto [end, error] = std::from_chars(row.data(), row.data() + tab, bytes);
    ASSERT_TRUE(error == std::errc{} && end == row.data() + tab);
    EXPECT_EQ(dgmap::HumanBytes(bytes), row.substr(tab + 1));
    ++cases;
  }
  // A table that opens but has no rows would otherwise pass with nothing compared.
  EXPECT_GT(cases, 0);
}

TEST(HumanUnits, ChangesAndGroupedBytes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t bytes;
    const char* change;
    const char* grouped;
  };
  // 1280 / 1024 is 1.25, shown as 1.3, while 1000 still counts in bytes. kMin has no positive
  // counterpart in 64 bits, so its digits cannot come from simply negating it.
  const Case cases[] = {
      {0, "0 B", "0"},
      {999, "+999 B", "999"},
      {1000, "+1000 B", "1,000"},
      {1280, "+1.3 KiB", "1,280"},
      {-1280, "-1.3 KiB", "-1,280"},
      {123456789, "+117.7 MiB", "123,456,789"},
      {kMax, "+8.0 EiB", "9,223,372,036,854,775,807"},
      {kMin, "-8.0 EiB", "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(dgmap::HumanChange(c.bytes), c.change);
    EXPECT_EQ(dgmap::GroupedBytes(c.bytes), c.grouped);
  }
}

}  // namespace
