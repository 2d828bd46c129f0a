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
// Windows at the best count before the next try of a step up or down, and
// windows a count is tried for.
constexpr unsigned kHeldWindows = 16;
constexpr unsigned kTriedWindows = 2;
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
  sum_ += rate;
  ++windows_;
  const bool holding = !climbing_ && allowed_ == best_;
  if (windows_ < (holding ? kHeldWindows : kTriedWindows)) return allowed_;
  const double mean = sum_ / windows_;
  sum_ = 0;
  windows_ = 0;
  if (climbing_) return Climbed(mean);
  if (!holding) return TriedFewer(mean);
  best_rate_ = mean;  // the pace of this part of the tree, at the best count
  return Try();
}

unsigned WorkerPace::Climbed(double rate) {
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
  return allowed_;
}

// Fewer that do as well are kept, and fewer again tried at once.
unsigned WorkerPace::TriedFewer(double rate) {
  if (rate * kLoss >= best_rate_) {
    best_ = allowed_;
    best_rate_ = rate;
    if (best_ > 1) {
      allowed_ = Down(best_);
      return allowed_;
    }
  }
  allowed_ = best_;
  return allowed_;
}

// A step down and a step up by turns, where there is room for one.
unsigned WorkerPace::Try() {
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
