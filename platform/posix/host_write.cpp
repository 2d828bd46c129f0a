#include "platform/posix/host_write.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace dirgauge {

namespace {

// Linux queues a write to a Unix stream socket in buffers of at most half
// its send buffer less 64 bytes, and never more than 32 KiB and most of a
// page; each buffer is queued whole or not at all, so a write no longer
// than one buffer is never cut. Other sockets get the same bound, though a
// TCP connection may take part of any write.
constexpr std::size_t kLargestQueuedWhole = std::size_t{32} * 1024;
constexpr std::size_t kSocketBufferOverhead = 64;

bool IsRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
      if (done == size || IsRegularFile(fd)) return {done, 0};
    } else if (written == 0) {
      return {done, 0};
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitUntilWritable(fd);
    } else if (errno != EINTR) {
      return {done, errno};
    }
  }
}

std::size_t LargestWholeWrite(int fd) {
  int send_buffer = 0;
  socklen_t length = sizeof send_buffer;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, &length) != 0) return SIZE_MAX;
  const std::size_t half = static_cast<std::size_t>(std::max(send_buffer, 0)) / 2;
  return std::min(kLargestQueuedWhole, half > kSocketBufferOverhead ? half - kSocketBufferOverhead : 0);
}

}  // namespace dirgauge
