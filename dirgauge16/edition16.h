// The DOS edition's side of the report core: whole paths, shares as 6-byte
// reals, a 640 KB heap and a 16 KB stack as budgets that stop the run at
// the edition's documented limits, and report lines written one
// write statement per item, each checked at its own place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dirgauge16/real48.h"
#include "dirgauge16/report_file.h"
#include "platform/platform.h"
#include "report/arena.h"
#include "report/edition.h"
#include "report/path_chain.h"
#include "report/records.h"

namespace dirgauge {

struct Edition16 {
  using PathType = const PathChain*;
  using Share = Real48;

  // Connects the edition to the run (the platform it searches, the report
  // file, the storage for the tree) and gives it a fresh heap and stack.
  // Must precede any other call.
  static void Bind(Platform& host, ReportFile& out, Arena& arena);

  static Platform& Host();

  static PathType BasePath(std::string_view text);
  static PathType JoinPath(PathType parent, const char* name);
  static void AppendPath(PathType path, std::string& out) { path->AppendTo(out); }

  // part / whole * 100 in 6-byte reals. A whole of 0 is the division by zero
  // of the capacity share: run-time error 200.
  static Share Percent(std::int64_t part, std::int64_t whole);

  // Charged against the DOS heap; run-time error 203 when it is spent.
  static TreeTree<Edition16>* NewNode();
  static NextList<Edition16>* NewLink();

  // One level of the scan on the DOS stack; run-time error 202 when the
  // stack cannot take it.
  struct CallFrame {
    CallFrame();
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
  };

  static void WriteSize(std::int64_t size);
  static void WriteShare(Share share, ShareColumn column);
  static void WriteIndentBlank();
  static void WritePathAndLineEnd(PathType path);
};

}  // namespace dirgauge
