// Whole blocks of report text held for standard output, so that many go to
// the host in one write instead of one write each.
//
// The blocks are the edition's: it still fills its own buffer and passes
// each full one on in order; only the host calls are fewer. Whatever stops
// the run must not lose a block the edition has passed on, so the process's
// ends send what is held first: Exit, a write to another handle (a stop's
// message comes after the report's blocks), and the signals that end a run.
// Nor may a reader get part of a block: each write is cut so that a signal
// or a stop that ends it midway ends it between blocks, as if each block
// had been a write of its own.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/platform.h"

namespace dirgauge {

class GatheredOutput {
 public:
  // Enough for the host to take the text in large writes; a pipe of the
  // usual size takes it whole.
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  // The one held output of the process: standard output.
  static GatheredOutput& OfStandardOutput();

  GatheredOutput(const GatheredOutput&) = delete;
  GatheredOutput& operator=(const GatheredOutput&) = delete;

  // Holds `size` bytes after those held already; false, holding nothing,
  // when they do not fit.
  bool Add(const char* data, std::size_t size);

  std::size_t Held() const { return end_.load() - begin_.load(); }

  // Sends all that is held, in writes that no signal or stop can end inside
  // a block; what went out is held no longer. The outcome is the host's, as
  // WriteToDescriptor gives it: all of it, or a regular file's short count,
  // or the error with what went out before it.
  WriteOutcome SendSome();

  // Forgets what is held: the run stops on a failed write.
  void Drop();

  // Sends all that is held, waiting for the descriptor if need be; failures
  // are not reported (the process is about to end).
  void SendBeforeEnding();

  // The same from a signal handler: sends in pieces the descriptor takes
  // whole without waiting, and gives up at the first it would wait for (a
  // stalled reader must not keep the process from ending) or when a write
  // is under way (its outcome is unknown, so nothing may follow it; what it
  // has written is whole blocks). Nothing is written after it.
  // Async-signal-safe.
  void SendFromSignalHandler();

 private:
  explicit constexpr GatheredOutput(int fd) : fd_(fd) {}
  static GatheredOutput standard_output_;

  // Takes the right to write. False when a signal handler on another thread
  // holds it: that handler is ending the process.
  bool Claim();
  void Release();

  const int fd_;
  std::atomic<std::size_t> begin_{0};
  std::atomic<std::size_t> end_{0};
  std::atomic<bool> writing_{false};
  char data_[kCapacity] = {};
};

// Makes each of `signals` that would end the process as the host's default
// first send what standard output holds, then end the process as it would
// have. A signal that is ignored or handled already is left as it is.
void SendHeldOutputBeforeSignalsEnd(const int* signals, std::size_t count);

}  // namespace dirgauge
