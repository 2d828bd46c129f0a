#include "platform/short_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace dirgauge {
namespace {

// The names one directory gets, in the order given.
std::vector<std::string> NamesOf(const std::vector<std::string>& host_names) {
  ShortNameAssigner assigner;
  std::vector<std::string> names;
  for (const std::string& host_name : host_names) {
    const std::optional<std::string> name = assigner.Assign(host_name);
    names.push_back(name.value_or("<none>"));
  }
  return names;
}

std::vector<std::string> Numbered(const char* format, int count) {
  std::vector<std::string> names;
  char buffer[64];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(buffer, sizeof buffer, format, i);
    names.emplace_back(buffer);
  }
  return names;
}

TEST(IsValidShortNameTest, Cases) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"A", true},           {"ABCDEFGH", true},   {"ABCDEFGH.TXT", true},       {"A.B", true},
      {"!#$%&'()", true},    {"-@^_`{}~.~", true}, {"LONGNA~1", true},           {"0", true},
      {"", false},           {"ABCDEFGHI", false},                                // base of 9
      {"A.TEXT", false},                                                          // extension of 4
      {"A.", false},                                                              // a dot needs an extension
      {".A", false},                                                              // and a base
      {"A.B.C", false},                                                           // one dot at most
      {"readme.txt", false},                                                      // lower case is not in the set
      {"A B", false},                                                             // nor a blank
      {"A+B", false},                                                             // nor the other punctuation
      {"A[1]", false},       {"A\\B", false},      {"\xC3\x89T\xC3\x89", false},  // nor a byte above 127
      {"A\tB", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidShortName(c.name), c.valid);
  }
}

TEST(EqualsIgnoringAsciiCaseTest, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("ReadMe.Txt", "README.TXT"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("README", "README.TXT"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("README.TXT", "README"));
  // Pairs one bit apart, like the letters, that are not letters.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("~", "^"));
  // UTF-8 letters keep their case: only ASCII folds.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));
}

// One entry alone in its directory: what the name itself turns into.
TEST(ShortNameAssignerTest, NameOfALoneEntry) {
  struct Case {
    const char* host_name;
    const char* expected;
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"Makefile", "MAKEFILE"},
      {"{a}~`b'.@^!", "{A}~`B'.@^!"},
      {"LONGNA~1", "LONGNA~1"},  // looks like an alias, but is free
      {"longname.txt", "LONGNAME.TXT"},
      {"longfilename.txt", "LONGFI~1.TXT"},
      {"file.text", "FILE~1.TEX"},              // only the extension is too long
      {"Long File Name.text", "LONGFI~1.TEX"},  // blanks vanish before the cut
      {"a b", "AB~1"},
      {"a b.t x t", "AB~1.TXT"},
      {"a.b.c", "AB~1.C"},  // the last dot starts the extension
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {".bashrc", "BASHRC~1"},  // a leading dot starts no extension
      {".config.old", "CONFIG~1.OLD"},
      {"..x", "_~1.X"},  // nothing left of the base
      {"...", "_~1"},
      {"x.", "X~1"},  // a trailing dot leaves no extension
      {"x. .", "X~1"},
      {"x.  ", "X~1"},                     // an extension of blanks is none
      {"a+b[1].c;d", "A_B_1_~1.C_D"},      // other bytes become '_'
      {"caf\xC3\xA9.txt", "CAF__~1.TXT"},  // one '_' per byte of a UTF-8 letter
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "______~1"},
      {"x.\xC3\xA9t\xC3\xA9", "X~1.__T"},
      {"tab\there", "TAB_HE~1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_name);
    EXPECT_EQ(NamesOf({c.host_name}), std::vector<std::string>{c.expected});
  }
}

// Whole directories, where earlier names decide later ones.
TEST(ShortNameAssignerTest, NamesDependOnEarlierEntries) {
  struct Case {
    const char* why;
    std::vector<std::string> host_names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"case collision", {"readme.txt", "README.TXT"}, {"README.TXT", "README~1.TXT"}},
      {"case collision, other order", {"README.TXT", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
      {"one letter", {"a", "A"}, {"A", "A~1"}},
      {"same base, other extensions",
       {"longname1.c", "longname2.h", "longname3.c"},
       {"LONGNA~1.C", "LONGNA~1.H", "LONGNA~2.C"}},
      {"extension decides uniqueness too", {"longname.text", "longname.textile"}, {"LONGNA~1.TEX", "LONGNA~2.TEX"}},
      {"literal after the alias it equals", {"longname1", "LONGNA~1"}, {"LONGNA~1", "LONGNA~2"}},
      {"alias after the literal it would equal",
       {"LONGNA~1", "longname1", "longname2"},
       {"LONGNA~1", "LONGNA~2", "LONGNA~3"}},
      {"literal in the middle of the aliases",
       {"LONGNA~2", "longname1", "longname2", "longname3"},
       {"LONGNA~2", "LONGNA~1", "LONGNA~3", "LONGNA~4"}},
      {"alias of another base", {"a b", "ab~1", "a  b"}, {"AB~1", "AB~1~1", "AB~2"}},
      {"names vanishing to nothing share '_'", {"..x", "...x", "\xC3\xA9.x"}, {"_~1.X", "_~2.X", "__~1.X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(NamesOf(c.host_names), c.expected);
  }
}

// Each wider N leaves one base character fewer, so that the name still fits.
TEST(ShortNameAssignerTest, WiderNumbersShortenTheBase) {
  const std::vector<std::string> names = NamesOf(Numbered("longname_%03d.txt", 101));
  EXPECT_EQ(names[0], "LONGNA~1.TXT");
  EXPECT_EQ(names[8], "LONGNA~9.TXT");
  EXPECT_EQ(names[9], "LONGN~10.TXT");
  EXPECT_EQ(names[98], "LONGN~99.TXT");
  EXPECT_EQ(names[99], "LONG~100.TXT");
  EXPECT_EQ(names[100], "LONG~101.TXT");

  // A base short enough for the number keeps all it has.
  std::vector<std::string> blanks_apart;
  for (std::size_t blanks = 1; blanks <= 100; ++blanks) {
    std::string host_name(blanks + 2, ' ');
    host_name.front() = 'a';
    host_name.back() = 'b';
    blanks_apart.push_back(host_name);
  }
  const std::vector<std::string> short_base = NamesOf(blanks_apart);
  for (const std::string& name : short_base) ASSERT_EQ(name.rfind("AB~", 0), 0U) << name;
  EXPECT_EQ(short_base[9], "AB~10");
  EXPECT_EQ(short_base[99], "AB~100");
}

// Once shortened, different bases compete for the same names, and a base of
// the shortened length keeps its own one-digit names.
TEST(ShortNameAssignerTest, ShortenedBasesShareNumbers) {
  std::vector<std::string> host_names = Numbered("abcdefx%02d", 10);
  const std::vector<std::string> second = Numbered("abcdegx%02d", 10);
  host_names.insert(host_names.end(), second.begin(), second.end());
  host_names.push_back("abcde ");
  host_names.push_back("abcdefx99");

  const std::vector<std::string> names = NamesOf(host_names);
  EXPECT_EQ(names[8], "ABCDEF~9");
  EXPECT_EQ(names[9], "ABCDE~10");
  EXPECT_EQ(names[18], "ABCDEG~9");
  EXPECT_EQ(names[19], "ABCDE~11");
  EXPECT_EQ(names[20], "ABCDE~1");
  EXPECT_EQ(names[21], "ABCDE~12");
}

TEST(ShortNameAssignerTest, HundredThousandCollisionsStayLinear) {
  constexpr int kCount = 100000;
  ShortNameAssigner assigner;
  std::unordered_set<std::string> seen;
  std::string last;
  for (const std::string& host_name : Numbered("longname_%06d.txt", kCount)) {
    const std::optional<std::string> name = assigner.Assign(host_name);
    ASSERT_TRUE(name.has_value()) << host_name;
    ASSERT_TRUE(seen.insert(*name).second) << *name;
    last = *name;
  }
  EXPECT_EQ(last, "L~100000.TXT");
}

// Directories of random names, drawn from a few stems and a small alphabet
// (both cases, dots, blanks, '~', a UTF-8 letter) so that they collide often.
std::vector<std::string> RandomListing(unsigned seed, int size) {
  static const char* const kStems[] = {"", "", "longname", "abcde", "LONGNA~", "read me"};
  static const char* const kPieces[] = {"a", "A", "b", "B", "1", ".", " ", "~", "\xC3\xA9", "txt"};
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> stem(0, std::size(kStems) - 1);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 6);
  std::set<std::string> host_names_seen;  // a directory holds each host name once
  std::vector<std::string> host_names;
  while (static_cast<int>(host_names.size()) < size) {
    std::string host_name = kStems[stem(random)];
    for (int n = length(random); n > 0; --n) host_name += kPieces[piece(random)];
    if (host_names_seen.insert(host_name).second) host_names.push_back(host_name);
  }
  return host_names;
}

// For an alias BASE~N[.EXT], every smaller N of the same width was taken
// before it: the alias is the first free one of its shape.
void ExpectSmallerNumbersTaken(const std::string& name, const std::unordered_set<std::string>& earlier) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  const std::size_t tilde = base.rfind('~');
  const std::string digits = base.substr(tilde + 1);
  if (tilde == std::string::npos || digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      digits[0] == '0') {
    return;  // not shaped like an alias
  }
  const int number = std::stoi(digits);
  for (int smaller = 1; smaller < number; ++smaller) {
    const std::string other = std::to_string(smaller);
    if (other.size() != digits.size()) continue;
    EXPECT_TRUE(earlier.count(base.substr(0, tilde + 1) + other + extension) != 0) << name << " skipped " << other;
  }
}

TEST(ShortNameAssignerTest, RandomListingsGetValidUniqueStableNames) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<std::string> host_names = RandomListing(seed, 400);
    const std::vector<std::string> names = NamesOf(host_names);
    std::unordered_set<std::string> earlier;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(host_names[i] + " -> " + names[i]);
      EXPECT_TRUE(IsValidShortName(names[i]));
      EXPECT_EQ(earlier.count(names[i]), 0U);
      const bool is_alias = !EqualsIgnoringAsciiCase(host_names[i], names[i]);
      if (is_alias) ExpectSmallerNumbersTaken(names[i], earlier);
      earlier.insert(names[i]);
    }
    EXPECT_EQ(NamesOf(host_names), names);
  }
}

}  // namespace
}  // namespace dirgauge
