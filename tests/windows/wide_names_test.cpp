// How the Windows layer shows UTF-16 host names and turns the report's
// UTF-8, written in pieces, back into UTF-16 for the console (the decoding
// itself is utf8_test's). Pure functions, tested natively; cases the tests
// under Wine cannot make (Wine keeps no unpaired surrogate in a name) are
// here.
#include "platform/windows/wide_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dirgauge {
namespace {

TEST(WideNamesTest, ShowsNamesAsUtf8WithQuestionMarksForWhatCannotShow) {
  struct Case {
    const char* what;
    std::u16string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"ASCII", u"docs", "docs"},
      {"two and three bytes", u"h\u00e9llo \u4e2d", "h\xc3\xa9llo \xe4\xb8\xad"},
      {"a pair makes four bytes", u"d\U0001F600", "d\xf0\x9f\x98\x80"},
      {"control characters and DEL", u"a\u0001b\u001fc\u007f", "a?b?c?"},
      {"a high surrogate alone", std::u16string(u"a") + char16_t(0xD83D) + u"b", "a?b"},
      {"a high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D), "a?"},
      {"a low surrogate alone", std::u16string(u"a") + char16_t(0xDE00) + u"b", "a?b"},
      {"two high surrogates, then a pair", std::u16string(1, char16_t(0xD83D)) + u"\U0001F600", "?\xf0\x9f\x98\x80"},
      {"U+FFFD is a character like any other", u"\uFFFD", "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownName(c.name), c.shown);
  }
}

// The console is written in pieces that may end inside a character: the
// character comes out whole with the piece that ends it.
TEST(WideNamesTest, ACharacterCutBetweenTwoPiecesComesOutWhole) {
  const std::string text = "h\xc3\xa9 \xf0\x9f\x98\x80!";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    Utf8Decoder decoder;
    std::u16string wide;
    decoder.Decode(text.substr(0, cut), wide);
    decoder.Decode(text.substr(cut), wide);
    decoder.Finish(wide);
    EXPECT_EQ(wide, u"h\u00e9 \U0001F600!");
  }
}

}  // namespace
}  // namespace dirgauge
