// The 32-bit edition's driver. Every way a run of dirgauge can end is here:
// a complete report (status 0), or one of the stops below (status 1, one
// message on standard error framed by line ends).
#include "dirgauge/dirgauge.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "dirgauge/edition32.h"
#include "dirgauge/report_stream.h"
#include "platform/printable.h"
#include "report/dirtree.h"
#include "report/drive_root.h"

namespace dirgauge {

namespace {

constexpr int kStatusComplete = 0;
constexpr int kStatusStopped = 1;
constexpr int kStandardError = 2;

constexpr std::string_view kHeader1 = "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power ";
constexpr std::string_view kHeader2 = "-- rebuilt for today's hosts by the dirgauge team --------";
constexpr std::string_view kColumns = "bytes       %rel   %abs   directory                        ";
constexpr std::string_view kColumns2 = "absolute                                                  ";
constexpr std::string_view kRule = "----------------------------------------------------------";

// Stops go straight to the host: whatever the report stream still holds is
// left unwritten, as the report could not be completed anyway.
[[noreturn]] void Stop(Platform& host, std::string_view message) {
  std::string text = "\r\n";
  text += message;
  text += "\r\n";
  host.Write(kStandardError, text.data(), text.size());
  host.Exit(kStatusStopped);
  std::abort();  // Exit does not return
}

[[noreturn]] void StopOutOfMemory(Platform& host) { Stop(host, "Out of memory!"); }
[[noreturn]] void StopStackOverflow(Platform& host) { Stop(host, "Stack Overflow!"); }
[[noreturn]] void StopOutOfDescriptors(Platform& host) { Stop(host, "Too many open files!"); }
[[noreturn]] void StopCurrentDirectoryUnknown(Platform& host) { Stop(host, "Cannot determine the current directory"); }
// A pipe whose reader has left ends the run quietly, with the status of a
// stop.
[[noreturn]] void StopWriteFailed(Platform& host, int error) {
  if (host.ReaderLeft(error)) {
    host.Exit(kStatusStopped);
    std::abort();  // Exit does not return
  }
  Stop(host, "Cannot write the report: " + host.ErrorText(error));
}

std::string BaseDirectory(Platform& host, int argc, const char* const* argv) {
  if (argc >= 2) return argv[1];
  std::string current;
  if (!host.CurrentDirectory(&current)) StopCurrentDirectoryUnknown(host);
  return current;
}

std::int64_t CapacityOfCurrentDrive(Platform& host) {
  dfree space;
  if (!host.DiskFree(0, &space)) return 0;
  return static_cast<std::int64_t>(std::uint64_t{space.df_bsec} * space.df_total * space.df_sclus);
}

void WriteLine(ReportStream& out, std::string_view text) {
  out.Put(text);
  out.PutLineEnd();
}

void WriteHeader(ReportStream& out, std::string_view base) {
  WriteLine(out, kHeader1);
  WriteLine(out, kHeader2);
  WriteLine(out, "");
  std::string line = " base directory ";
  AppendPrintable(base, line);
  line += ' ';
  WriteLine(out, line);
  WriteLine(out, "");
  WriteLine(out, kColumns);
  WriteLine(out, kColumns2);
  WriteLine(out, kRule);
}

int RunReport(Platform& host, int argc, const char* const* argv) {
  if (host.Prepare() != HostStatus::kOk) StopOutOfMemory(host);
  const std::string base = BaseDirectory(host, argc, argv);
  const std::int64_t capacity = CapacityOfCurrentDrive(host);

  ReportStream out(host, StopWriteFailed);
  Edition32 edition(host, out, {StopOutOfMemory, StopStackOverflow, StopOutOfDescriptors});
  ReportRun<Edition32> run(edition, capacity);
  WriteHeader(out, base);
  // The header's full blocks are out before the scan, however long it takes.
  out.SendHeld();

  const TreeTree<Edition32>* root = GetDirectorySize(run, edition.BasePath(WithoutRootSeparator(base)));
  WriteDirectoryInfos(run, root);
  WriteLine(out, kRule);
  out.Flush();
  return kStatusComplete;
}

}  // namespace

int RunDirgauge(Platform& host, int argc, const char* const* argv) {
  try {
    return RunReport(host, argc, argv);
  } catch (const std::bad_alloc&) {
    StopOutOfMemory(host);
  }
}

}  // namespace dirgauge
