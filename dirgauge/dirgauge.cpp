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
#include "report/report_format.h"

namespace dirgauge {

namespace {

constexpr int kStatusComplete = 0;
constexpr int kStatusStopped = 1;
constexpr int kStandardError = 2;

constexpr const report_format::EditionFormat& kFormat = report_format::kDirgauge;

// Stops go straight to the host: whatever the report stream still holds is
// left unwritten, as the report could not be completed anyway.
[[noreturn]] void Stop(Platform& host, std::string_view message) {
  std::string text(report_format::kLineEnd);
  text += message;
  text += report_format::kLineEnd;
  host.Write(kStandardError, text.data(), text.size());
  host.Exit(kStatusStopped);
  std::abort();  // Exit does not return
}

[[noreturn]] void StopOutOfMemory(Platform& host) { Stop(host, report_format::kOutOfMemory); }
[[noreturn]] void StopStackOverflow(Platform& host) { Stop(host, report_format::kStackOverflow); }
[[noreturn]] void StopOutOfDescriptors(Platform& host) { Stop(host, report_format::kTooManyOpenFiles); }
[[noreturn]] void StopCurrentDirectoryUnknown(Platform& host) { Stop(host, report_format::kCurrentDirectoryUnknown); }
// A pipe whose reader has left ends the run quietly, with the status of a
// stop.
[[noreturn]] void StopWriteFailed(Platform& host, int error) {
  if (host.ReaderLeft(error)) {
    host.Exit(kStatusStopped);
    std::abort();  // Exit does not return
  }
  Stop(host, std::string(report_format::kCannotWrite) + host.ErrorText(error));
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
  WriteLine(out, kFormat.title);
  WriteLine(out, kFormat.credits);
  WriteLine(out, "");
  std::string line(report_format::kBaseLabel);
  AppendPrintable(base, line);
  line += kFormat.after_base;
  WriteLine(out, line);
  WriteLine(out, "");
  WriteLine(out, kFormat.columns);
  WriteLine(out, kFormat.absolute);
  WriteLine(out, report_format::Rule(kFormat));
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
  WriteLine(out, report_format::Rule(kFormat));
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
