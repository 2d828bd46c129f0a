// The DOS edition's driver. Every way a run of dirgauge16 can end is here or
// reached from here: a complete report (status 0), or a run-time error at a
// checked write statement, at the close, or inside the scan (heap, stack,
// capacity of 0), each ending the process with its number as the status.
// Ctrl-C (status 255) is the host's: it ends the process wherever it is.
#include "dirgauge16/dirgauge16.h"

#include <cstdint>
#include <new>

#include "dirgauge16/edition16.h"
#include "dirgauge16/report_file.h"
#include "dirgauge16/runtime_error.h"
#include "platform/printable.h"
#include "report/dirtree.h"
#include "report/drive_root.h"
#include "report/report_format.h"

namespace dirgauge {

namespace {

constexpr int kStatusComplete = 0;
constexpr std::size_t kCommandTailMax = 127;

constexpr const report_format::EditionFormat& kFormat = report_format::kDirgauge16;
// The DOS program's buffers and write statements were sized for these.
static_assert(kFormat.title.size() == 29 && kFormat.credits.size() == 57 && kFormat.columns.size() == 48 &&
              kFormat.rule_length == 57);

bool IsArgumentSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

// The base directory when there is no argument. A host that cannot tell its
// working directory leaves the root of the current drive: the DOS edition
// reports that rather than stop.
std::string CurrentDirectoryOrRoot(Platform& host) {
  std::string current;
  if (!host.CurrentDirectory(&current)) return "C:\\";
  return current;
}

// The capacity of the DOS edition's drive: bytes per cluster kept to 16
// bits, times the clusters. Held in 64 bits, so a capacity of 2 GiB or more is not
// turned negative; the host's DOS geometry never goes beyond 65,535 clusters
// of 32 KB anyway. A failed query is the invalid-drive answer, -1.
std::int64_t CapacityOfCurrentDrive(Platform& host) {
  dfree space;
  if (!host.DiskFree(0, &space)) return -1;
  const std::uint64_t cluster = (std::uint64_t{space.df_sclus} * space.df_bsec) & 0xFFFFU;
  return static_cast<std::int64_t>(cluster * space.df_total);
}

void WriteHeader(ReportFile& out, std::string_view base) {
  std::string base_line(report_format::kBaseLabel);
  AppendPrintable(base, base_line);
  base_line += kFormat.after_base;
  const std::string_view lines[report_format::kHeaderLines] = {kFormat.title,
                                                               kFormat.credits,
                                                               "",
                                                               base_line,
                                                               "",
                                                               kFormat.columns,
                                                               kFormat.absolute,
                                                               report_format::Rule(kFormat)};
  for (std::size_t line = 0; line < report_format::kHeaderLines; ++line)
    out.WriteLine(lines[line], place::kHeaderLine[line]);
}

int RunReport(Platform& host, int argc, const char* const* argv) {
  // The host out of memory before the run has begun: the heap's error, as
  // for the host's memory running out later.
  if (host.Prepare() != HostStatus::kOk) RunError(host, kRunErrorHeapOverflow, place::kHostMemory);
  ReportFile out(host);
  out.Check(place::kOpenReport);

  std::string base = FirstArgumentOfCommandTail(argc, argv);
  if (base.empty()) base = CurrentDirectoryOrRoot(host);
  const std::int64_t capacity = CapacityOfCurrentDrive(host);
  WriteHeader(out, base);
  // The header's full blocks are out before the scan, however long it takes.
  out.SendHeld();

  Edition16 edition(host, out);
  ReportRun<Edition16> run(edition, capacity);
  const TreeTree<Edition16>* root = GetDirectorySize(run, edition.BasePath(WithoutRootSeparator(base)));
  WriteDirectoryInfos(run, root);
  out.WriteLine(report_format::Rule(kFormat), place::kClosingRule);
  out.Close(place::kCloseReport);
  return kStatusComplete;
}

}  // namespace

std::string FirstArgumentOfCommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int index = 1; index < argc && tail.size() < kCommandTailMax; ++index) {
    if (index > 1) tail += ' ';
    tail += argv[index];
  }
  if (tail.size() > kCommandTailMax) tail.resize(kCommandTailMax);

  std::size_t start = 0;
  while (start < tail.size() && IsArgumentSeparator(tail[start])) ++start;
  std::size_t end = start;
  while (end < tail.size() && !IsArgumentSeparator(tail[end])) ++end;
  return tail.substr(start, end - start);
}

int RunDirgauge16(Platform& host, int argc, const char* const* argv) {
  try {
    return RunReport(host, argc, argv);
  } catch (const std::bad_alloc&) {
    // The host ran out of memory before the DOS heap did; the heap's number
    // is the one a user of this edition knows for running out.
    RunError(host, kRunErrorHeapOverflow, place::kHostMemory);
  }
}

}  // namespace dirgauge
