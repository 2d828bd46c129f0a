// The 32-bit edition's side of the report core: paths of any length, shares
// as 32-bit floats from extended-precision arithmetic, report lines written
// as formatted prints to the report stream, and stops for memory and stack
// that the driver owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dirgauge/report_stream.h"
#include "platform/platform.h"
#include "report/chained_paths.h"
#include "report/edition.h"
#include "report/records.h"

namespace dirgauge {

class Edition32 : public ChainedPaths<Edition32> {
 public:
  using Share = float;

  // What the edition does when it cannot go on; each must not return.
  struct Stops {
    void (*out_of_memory)(Platform& host);
    void (*stack_overflow)(Platform& host);
    void (*out_of_descriptors)(Platform& host);
  };

  // The edition of one run: the platform it searches, the stream it writes
  // to and its stops. The tree's storage is its own and lives as long as it.
  Edition32(Platform& host, ReportStream& out, Stops stops) : host_(host), out_(out), stops_(stops) {}
  Edition32(const Edition32&) = delete;
  Edition32& operator=(const Edition32&) = delete;

  Platform& Host() { return host_; }

  // A capacity of 0 (or one the host could not tell) gives a share of 0.
  static Share Percent(std::int64_t part, std::int64_t whole);

  TreeTree<Edition32>* NewNode();
  NextList<Edition32>* NewLink();

  // Stops the run before the stack runs out, well ahead of the real end.
  struct CallFrame {
    explicit CallFrame(Edition32& edition);
  };

  [[noreturn]] void StopForHost(HostStatus status);

  void WriteSize(std::int64_t size);
  void WriteShare(Share share, ShareColumn column);
  void WriteIndent(std::int32_t blanks);
  void WritePathAndLineEnd(PathType path);

 private:
  friend class ChainedPaths<Edition32>;

  void* Allocate(std::size_t bytes);
  [[noreturn]] void StopForPathRoom(PathStep step);

  Platform& host_;
  ReportStream& out_;
  Stops stops_;
};

}  // namespace dirgauge
