#include "platform/posix/read_ahead/worker_pace.h"

#include <algorithm>

namespace dirgauge {

namespace {

// A step up is kept when directories were read this much faster with it; a
// step down when they were read at most this much slower. Between the two
// the count stays: a window's rate varies by a few per cent with the part
// of the tree it falls on.
constexpr double kGain = 1.05;
constexpr double kLoss = 1.02;
// Windows at the best count before the next try of a step up or down.
constexpr unsigned kHeldWindows = 16;
// Half of them to begin with, and never fewer than two: on most trees the
// count climbs from there in a window or two, and where fewer do as well
// the first tries down find it.
constexpr unsigned kLeastFirstCount = 2;

unsigned FirstCount(unsigned workers) { return std::min(workers, std::max(kLeastFirstCount, workers / 2)); }

}  // namespace

WorkerPace::WorkerPace(unsigned workers) : workers_(workers), allowed_(FirstCount(workers)) {}

// One at a time up to four, then half as many again: the first few each
// make much of a difference, the later ones little.
unsigned WorkerPace::Up(unsigned from) const { return std::min(workers_, from < 4 ? from + 1 : from + from / 2); }

unsigned WorkerPace::Down(unsigned from) { return from <= 4 ? from - 1 : from - from / 3; }

unsigned WorkerPace::Measured(double rate) {
  if (climbing_) {
    if (best_ == 0 || rate > best_rate_ * kGain) {
      best_ = allowed_;
      best_rate_ = rate;
      if (allowed_ < workers_) {
        allowed_ = Up(allowed_);
        return allowed_;
      }
    }
    climbing_ = false;
    allowed_ = best_;
    held_ = 0;
    return allowed_;
  }
  if (allowed_ < best_) {  // a try of fewer
    if (rate * kLoss >= best_rate_) {
      best_ = allowed_;
      best_rate_ = rate;
    }
    allowed_ = best_;
    return allowed_;
  }
  best_rate_ = rate;  // the pace of this part of the tree, at the best count
  if (++held_ < kHeldWindows) return allowed_;
  held_ = 0;
  tried_down_ = !tried_down_;
  if (tried_down_ && best_ > 1) {
    allowed_ = Down(best_);
  } else if (best_ < workers_) {
    allowed_ = Up(best_);
    climbing_ = true;
  }
  return allowed_;
}

}  // namespace dirgauge
