// What stops the reading of a report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dgmap {

// The input is not a report: at `line`, `expected` was expected.
class ReportError : public std::runtime_error {
 public:
  ReportError(std::uint64_t line, std::string expected)
      : std::runtime_error(expected), line_(line), expected_(std::move(expected)) {}
  std::uint64_t line() const { return line_; }
  const std::string& expected() const { return expected_; }

 private:
  std::uint64_t line_;
  std::string expected_;
};

// The host failed to give the input's bytes (errno tells why).
class ReadFailure : public std::runtime_error {
 public:
  ReadFailure() : std::runtime_error("read failure") {}
};

}  // namespace dgmap
