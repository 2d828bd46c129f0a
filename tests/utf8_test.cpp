// The one UTF-8 decoder: what it takes for a character, and what it puts
// in place of what is none, the same whether the text goes on as UTF-8
// (the map's pages and records) or as UTF-16 (a Windows host).
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dirgauge {
namespace {

TEST(Utf8Test, KeepsCharactersAndReplacesWhatIsNone) {
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  struct Case {
    const char* what;
    std::string text;
    std::string valid;
    std::u16string wide;
  };
  const std::vector<Case> cases = {
      {"one to four bytes", "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
       u"a\u00e9\u4e2d\U0001F600"},
      {"the first and last of each length",
       std::string("\x00\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", 12) + "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       std::string("\x00\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", 12) + "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       std::u16string(u"\u0000\u007f\u0080\u07ff\u0800\uffff", 6) + u"\U00010000\U0010FFFF"},
      {"a stray continuation byte", "a\x80z", "a" + r + "z", u"a\uFFFDz"},
      {"bytes that start nothing", "\xc0\xc1\xf5\xff", r + r + r + r, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"an overlong form", "\xc0\xaf", r + r, u"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xe0\x9f\xbf", r + r + r, u"\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xed\xa0\x80", r + r + r, u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a sequence broken by a character", "\xe4\xb8z", r + r + "z", u"\uFFFD\uFFFDz"},
      // A name cut inside its last character is one replacement, not one
      // for each byte left.
      {"cut at the end", "ab\xe4\xb8", "ab" + r, u"ab\uFFFD"},
      {"cut after its first byte", "\xf0", r, u"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8::ValidUtf8(c.text), c.valid);
    EXPECT_EQ(utf8::Utf16FromUtf8(c.text), c.wide);
  }
}

}  // namespace
}  // namespace dirgauge
