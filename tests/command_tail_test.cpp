// The DOS edition's command tail: only its first argument names the base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirgauge16/dirgauge16.h"

namespace dirgauge {
namespace {

TEST(CommandTail, OnlyTheFirstArgumentOfTheDosTailCounts) {
  struct Case {
    std::vector<std::string> args;
    std::string first;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"", "C:\\DOS"}, "C:\\DOS"},  // the join leaves a leading blank
      {{"first", "second"}, "first"},
      {{"  C:\\DOS  "}, "C:\\DOS"},
      {{"C:\\MY DIR"}, "C:\\MY"},        // no quoting: a blank always separates
      {{"\"C:\\MY DIR\""}, "\"C:\\MY"},  // and quotes stay in the argument
      {{"a\tb"}, "a"},
      {{"a\x01"
        "b"},
       "a"},                                         // every code up to 32 separates
      {{"\xc3\xa9t\xc3\xa9"}, "\xc3\xa9t\xc3\xa9"},  // bytes above 127 do not
      {{"a\x7f"}, "a\x7f"},
      {{std::string(130, 'x')}, std::string(127, 'x')},
      {{std::string(126, 'x'), "yz"}, std::string(126, 'x')},
      {{std::string(120, 'x'), "C:\\DOS"}, std::string(120, 'x')},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"dirgauge16"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    EXPECT_EQ(FirstArgumentOfCommandTail(static_cast<int>(argv.size()), argv.data()), c.first)
        << "with " << c.args.size() << " arguments, the first " << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace dirgauge
