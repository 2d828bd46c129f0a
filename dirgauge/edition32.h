// The 32-bit edition's side of the report core: paths of any length, shares
// as 32-bit floats from extended-precision arithmetic, report lines written
// as formatted prints to the report stream, and stops for memory and stack
// that the driver owns.
#pragma once

#include <cstdint>

#include "dirgauge/report_stream.h"
#include "platform/platform.h"
#include "report/arena.h"
#include "report/edition.h"
#include "report/path_chain.h"
#include "report/records.h"

namespace dirgauge {

struct Edition32 {
  using PathType = const PathChain*;
  using Share = float;

  // What the edition does when it cannot go on; each must not return.
  struct Stops {
    void (*out_of_memory)();
    void (*stack_overflow)();
  };

  // Connects the edition to the run: the platform it searches, the stream it
  // writes to, the storage for the tree, and its stops. Must precede any
  // other call.
  static void Bind(Platform& host, ReportStream& out, Arena& arena, Stops stops);

  static Platform& Host();
  static ReportStream& Out();

  static PathType BasePath(std::string_view text);
  static PathType JoinPath(PathType parent, const char* name);
  static void AppendPath(PathType path, std::string& out) { path->AppendTo(out); }

  // A capacity of 0 (or one the host could not tell) gives a share of 0.
  static Share Percent(std::int64_t part, std::int64_t whole);

  static TreeTree<Edition32>* NewNode();
  static NextList<Edition32>* NewLink();

  // Stops the run before the stack runs out, well ahead of the real end.
  struct CallFrame {
    CallFrame();
  };

  static void WriteSize(std::int64_t size);
  static void WriteShare(Share share, ShareColumn column);
  static void WriteIndentBlank();
  static void WritePathAndLineEnd(PathType path);
};

}  // namespace dirgauge
