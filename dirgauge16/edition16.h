// The DOS edition's side of the report core: whole paths, shares as 6-byte
// reals, a 640 KB heap and a 16 KB stack as budgets that stop the run at
// the edition's documented limits, and report lines written one
// write statement per item, each checked at its own place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dirgauge16/real48.h"
#include "dirgauge16/report_file.h"
#include "dirgauge16/runtime_error.h"
#include "platform/platform.h"
#include "report/chained_paths.h"
#include "report/edition.h"
#include "report/records.h"

namespace dirgauge {

class Edition16 : public ChainedPaths<Edition16> {
 public:
  using Share = Real48;

  // The edition of one run, with a fresh heap and stack: the platform it
  // searches and the report file. The tree's storage is its own and lives
  // as long as it.
  Edition16(Platform& host, ReportFile& out);
  Edition16(const Edition16&) = delete;
  Edition16& operator=(const Edition16&) = delete;

  Platform& Host() { return host_; }

  // part / whole * 100 in 6-byte reals. A whole of 0 is the division by zero
  // of the capacity share: run-time error 200.
  Share Percent(std::int64_t part, std::int64_t whole);

  // Charged against the DOS heap; run-time error 203 when it is spent.
  TreeTree<Edition16>* NewNode();
  NextList<Edition16>* NewLink();

  // One level of the scan on the DOS stack; run-time error 202 when the
  // stack cannot take it.
  class CallFrame {
   public:
    explicit CallFrame(Edition16& edition);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

   private:
    Edition16& edition_;
  };

  // The host out of descriptors: the error a directory search ends with
  // when no handle is left. Out of memory before the DOS heap is: the heap's
  // error, the one a user of this edition knows for running out.
  [[noreturn]] void StopForHost(HostStatus status);

  void WriteSize(std::int64_t size);
  void WriteShare(Share share, ShareColumn column);
  // Blank by blank: each is a write of its own, where a failure is placed.
  void WriteIndent(std::int32_t blanks);
  void WritePathAndLineEnd(PathType path);

 private:
  friend class ChainedPaths<Edition16>;

  void* FromDosHeap(std::size_t dos_bytes, std::size_t host_bytes, CodePlace place);
  // The host's memory gone for a path: the heap's error, at the place of
  // the step that made it.
  [[noreturn]] void StopForPathRoom(PathStep step);

  Platform& host_;
  ReportFile& out_;
  std::size_t heap_used_ = 0;  // of the DOS heap
  std::size_t stack_used_;     // of the DOS stack
};

}  // namespace dirgauge
