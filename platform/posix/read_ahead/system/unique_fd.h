// A descriptor closed when its owner goes, however it goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace dirgauge {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }
  // The descriptor, no longer closed here.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace dirgauge
