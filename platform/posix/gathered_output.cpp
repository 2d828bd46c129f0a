#include "platform/posix/gathered_output.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/host_write.h"

namespace dirgauge {

namespace {

constexpr int kStandardOutput = 1;

// The least multiple of every edition's block (512 and 128 bytes). What is
// held is whole blocks but for the last, which may be short.
constexpr std::size_t kEveryBlock = 512;

// A piece that a pipe with room for one more page takes whole without
// waiting; a multiple of every edition's block, so that no block is torn.
constexpr std::size_t kPieceThatNeverWaits = 4096;

// The length of the next write of the bytes held from `at` to `end`, such
// that wherever a signal or a stop cuts the write, it cuts between blocks:
// the whole 512-byte stretches first, at most `most` (a multiple of
// kEveryBlock) at a time, then the rest by itself, which is shorter than a
// page and which a pipe or a socket takes whole. A pipe takes a longer
// write in pages, the first of them the write's length modulo a page: a
// multiple of every block when the write is.
std::size_t NextPiece(std::size_t at, std::size_t end, std::size_t most) {
  const std::size_t whole_end = end - end % kEveryBlock;
  if (at >= whole_end) return end - at;
  return std::min(most, whole_end - at);
}

// `limit` down to whole blocks, and never below one.
std::size_t WholeBlocksUpTo(std::size_t limit) { return std::max(kEveryBlock, limit - limit % kEveryBlock); }

bool TakesWithoutWaiting(int fd) {
  pollfd watch{fd, POLLOUT, 0};
  return poll(&watch, 1, 0) == 1 && (watch.revents & POLLOUT) != 0;
}

extern "C" void SendHeldOutputAndEnd(int signal) {
  GatheredOutput::OfStandardOutput().SendFromSignalHandler();
  // The handler was reset on entry: once it returns, the signal (blocked
  // until then) ends the process as the host's default does. raise fails
  // only for a signal number that is not one, and this one just arrived.
  (void)raise(signal);
}

// What a thread does once a signal handler on another thread has taken the
// right to write: that handler is ending the process.
[[noreturn]] void AwaitTheEnd() {
  for (;;) pause();
}

}  // namespace

// Initialised before the program runs, so that a signal handler may be the
// first to reach it.
constinit GatheredOutput GatheredOutput::standard_output_{kStandardOutput};

GatheredOutput& GatheredOutput::OfStandardOutput() { return standard_output_; }

bool GatheredOutput::Add(const char* data, std::size_t size) {
  const std::size_t end = end_.load();
  if (kCapacity - end < size) return false;
  std::memcpy(data_ + end, data, size);
  end_.store(end + size);  // a handler sees the bytes only once they are there
  return true;
}

WriteOutcome GatheredOutput::SendSome() {
  if (!Claim()) AwaitTheEnd();
  const std::size_t begin = begin_.load();
  const std::size_t end = end_.load();
  const std::size_t most = WholeBlocksUpTo(LargestWholeWrite(fd_));
  WriteOutcome outcome;
  for (std::size_t at = begin; at < end;) {
    const std::size_t size = NextPiece(at, end, most);
    const WriteOutcome piece = WriteToDescriptor(fd_, data_ + at, size);
    at += piece.written;
    outcome = {at - begin, piece.error};
    if (piece.written < size) break;
  }
  if (begin + outcome.written == end) {
    end_.store(0);
    begin_.store(0);
  } else {
    begin_.store(begin + outcome.written);
  }
  Release();
  return outcome;
}

void GatheredOutput::Drop() {
  if (!Claim()) AwaitTheEnd();
  end_.store(0);
  begin_.store(0);
  Release();
}

void GatheredOutput::SendBeforeEnding() {
  while (Held() > 0) {
    const WriteOutcome outcome = SendSome();
    if (outcome.error != 0 || outcome.written == 0) return;
  }
}

void GatheredOutput::SendFromSignalHandler() {
  const int saved_errno = errno;
  if (!writing_.exchange(true)) {
    std::size_t begin = begin_.load();
    const std::size_t end = end_.load();
    const std::size_t most = WholeBlocksUpTo(std::min(kPieceThatNeverWaits, LargestWholeWrite(fd_)));
    while (begin < end && TakesWithoutWaiting(fd_)) {
      const ssize_t written = write(fd_, data_ + begin, NextPiece(begin, end, most));
      if (written <= 0) break;
      begin += static_cast<std::size_t>(written);
    }
  }
  errno = saved_errno;
}

// Only a signal handler keeps the right once it has it, and it ends the
// process; so a thread that finds it taken waits for that end.
bool GatheredOutput::Claim() { return !writing_.exchange(true); }

void GatheredOutput::Release() { writing_.store(false); }

void SendHeldOutputBeforeSignalsEnd(const int* signals, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) {
    struct sigaction current {};
    if (sigaction(signals[index], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = SendHeldOutputAndEnd;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signals[index], &action, nullptr);
  }
}

}  // namespace dirgauge
