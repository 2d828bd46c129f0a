/*
 * Repeats write(2) until every byte is out, the descriptor takes no more, or an errno other than
 * EAGAIN or EINTR ends it, with the progress kept across rounds.
 */
#include "platform/host_write.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace dirgauge {

namespace {

bool IsNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_NONBLOCK) != 0;
}

// Returns once `fd` takes data again, or has failed (the next write tells
// how).
void WaitUntilWritable(int fd) {
  pollfd watch{fd, POLLOUT, 0};
  while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

WriteOutcome WriteToDescriptor(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  for (;;) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      // If a non-blocking descriptor takes 60 of 100 bytes, the next round offers the 40 from data
      // + 60.
      if (done == size || !IsNonBlocking(fd)) return {done, 0};
    } else if (written == 0) {
      return {done, 0};
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitUntilWritable(fd);
    } else if (errno != EINTR) {
      return {done, errno};
    }
  }
}

}  // namespace dirgauge
