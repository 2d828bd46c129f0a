// The DOS edition's run-time error messages.
#include "dirgauge16/runtime_error.h"

#include <gtest/gtest.h>

namespace dirgauge {
namespace {

TEST(RunError, TheMessageHasThreeDigitsAndAnUpperCaseHexPlace) {
  // Code 5 is padded to 005 and offset 0x10 to 0010, so the fields keep their width; the message
  // brings its own CR LF.
  EXPECT_EQ(RunErrorMessage(5, {0x0000, 0x0010}), "Runtime error 005 at 0000:0010.\r\n");
  EXPECT_EQ(RunErrorMessage(203, {0x1A2B, 0xC0DE}), "Runtime error 203 at 1A2B:C0DE.\r\n");
  EXPECT_EQ(RunErrorMessage(101, {0xFFFF, 0x0000}), "Runtime error 101 at FFFF:0000.\r\n");
}

}  // namespace
}  // namespace dirgauge
