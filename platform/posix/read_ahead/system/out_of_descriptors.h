// Thrown inside the POSIX host when it grants not one file descriptor to
// read a directory with. It never leaves the host: a search catches it and
// says it as its SearchStatus.
#pragma once

#include <exception>

namespace dirgauge {

struct OutOfDescriptors : std::exception {
  const char* what() const noexcept override { return "no file descriptor left"; }
};

}  // namespace dirgauge
