// How many of the workers read directories, found while the run goes. Past
// some number, more workers make the run slower, not faster: they wait for
// each other in the kernel, and their wake-ups cost the scan; where that
// number lies depends on the host, its file system and the tree. So the
// scan measures, in windows of a few milliseconds, how fast directories are
// read, and the number follows: it climbs while each step makes reading
// faster, steps back to the best when a step does not, comes down while
// fewer do as well, and from time to time tries one step up and one down
// again, as the tree's shape and the host's load change.
//
// The scan's alone; it only decides. WorkerPool keeps the count where the
// workers see it.
#pragma once

namespace dirgauge {

class WorkerPace {
 public:
  // Up to `workers` workers, starting with half of them.
  explicit WorkerPace(unsigned workers);

  unsigned Allowed() const { return allowed_; }

  // Directories were read at `rate` during the window that just ended,
  // with Allowed() workers reading; returns the number for the next window.
  // Each count is judged by the mean of a few windows.
  unsigned Measured(double rate);

 private:
  unsigned Up(unsigned from) const;
  static unsigned Down(unsigned from);
  unsigned Climbed(double rate);
  unsigned TriedFewer(double rate);
  unsigned Try();

  unsigned workers_;
  unsigned allowed_;
  unsigned best_ = 0;        // the count that gave the best rate known; 0 before the first window
  double best_rate_ = 0;     // its rate, as last measured
  bool climbing_ = true;     // `allowed_` is a step up from `best_`, or the first count
  bool tried_down_ = false;  // the last try was a step down
  double sum_ = 0;           // of the rates of the windows at `allowed_` so far
  unsigned windows_ = 0;
};

}  // namespace dirgauge
