/*
 * Builds the text of a numbered stop, writes it to handle 1, then ends the process with that
 * number as status.
 */
#include "dirgauge16/runtime_error.h"

#include <cstdio>
#include <cstdlib>

namespace dirgauge {

namespace {
constexpr int kStandardOutput = 1;
}

std::string RunErrorMessage(int number, CodePlace place) {
  // Fits any `int`: 30 fixed characters, at most 11 for the number, and the NUL make 42, so
  // `length` never exceeds the buffer.
  char text[48];
  const int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                                   static_cast<unsigned>(place.segment), static_cast<unsigned>(place.offset));
  return std::string(text, static_cast<std::size_t>(length));
}

void RunError(Platform& host, int number, CodePlace place) {
  const std::string message = RunErrorMessage(number, place);
  host.Write(kStandardOutput, message.data(), message.size());
  host.Exit(number);
  std::abort();  // Exit does not return
}

}  // namespace dirgauge
