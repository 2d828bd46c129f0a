// dirgauge-map: a saved report as a page to explore, two reports as what
// grew between them, or the report's directories for other tools.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dirgauge-map/browse/browse.h"
#include "dirgauge-map/growth.h"
#include "dirgauge-map/growth_records.h"
#include "dirgauge-map/history.h"
#include "dirgauge-map/history_page.h"
#include "dirgauge-map/history_records.h"
#include "dirgauge-map/host.h"
#include "dirgauge-map/metrics.h"
#include "dirgauge-map/not_counted.h"
#include "dirgauge-map/options.h"
#include "dirgauge-map/output_file.h"
#include "dirgauge-map/page.h"
#include "dirgauge-map/records.h"
#include "dirgauge-map/report_error.h"
#include "dirgauge-map/usage.h"

namespace dgmap {
namespace {

// Exit statuses: the output is complete; it is written but a report stopped
// early; nothing was written.
constexpr int kDone = 0;
// Also the status when the reports were browsed to the end but one of them stopped early.
constexpr int kIncomplete = 1;
constexpr int kFailed = 2;

void Complain(const std::string& text) { (void)std::fprintf(stderr, "dirgauge-map: %s\n", text.c_str()); }

std::string Label(const std::string& name) { return name == "-" ? "standard input" : name; }

// Reads one report; false (with the message out) when it is not one. A
// report in a regular file is added to `files`.
bool Read(const std::string& name, LoadedReport& report, std::vector<ReadReportFile>& files) {
  report.label = name == "-" ? "-" : name;
  std::FILE* stream = stdin;
  if (name == "-") {
    // Must come before the first read: compressed bytes have to arrive unchanged, without any
    // translation of line ends.
    host::UseBinary(stdin);
  } else {
    stream = host::OpenForReading(name);
    if (stream == nullptr) {
      Complain(name + ": " + host::ErrorText(errno));
      return false;
    }
  }
  // Each way out below calls this once; standard input stays open, since it was not opened here.
  const auto closer = [&] {
    if (stream != stdin) (void)std::fclose(stream);
  };  // read only: nothing to lose
  report.modified = host::ModifiedTime(stream);
  // Kept by file identity, not by name, so that OutputFile refuses to overwrite a report even when
  // the target names it by another path.
  if (const auto id = host::RegularFileOf(stream))
    files.push_back({*id, name == "-" ? "the report on standard input" : "the report " + name});
  LineSource source(stream);
  try {
    report.end = ReadReport(source, report.tree);
  } catch (const ReportError& error) {
    closer();
    const std::string damage = source.damage();
    // The cause of the damage is added only when the message lacks it: the error LineSource throws
    // for gzip data without any text already carries it.
    Complain(Label(name) + ":" + std::to_string(error.line()) + ": expected " + error.expected() +
             (damage.empty() || error.expected().find(damage) != std::string::npos ? "" : " (" + damage + ")"));
    return false;
  } catch (const ReadFailure&) {
    // Saved first, because fclose may change errno.
    const int reason = errno;
    closer();
    Complain(Label(name) + ": " + host::ErrorText(reason));
    return false;
  }
  closer();
  // Damage explains an early stop, so it joins the reason only when the report is incomplete.
  if (const std::string damage = source.damage(); !damage.empty() && !report.end.complete)
    report.end.reason += " (" + damage + ")";
  // Only a warning: the report is still used, and the exit status does not change.
  if (BaseLooksEmpty(report.tree))
    Complain(Label(name) + ": " + std::string(kBaseLooksEmpty) + " (it holds 0 bytes and no subdirectory)");
  // An incomplete report still counts as read; the caller learns of it from report.end.complete
  // and turns it into the exit status.
  if (!report.end.complete)
    Complain(Label(name) + ": incomplete: " + report.end.reason + "; what follows shows the " +
             std::to_string(report.end.directories) + " directories before it");
  return true;
}

// OLD NEW with --top, --json or --csv.
void WriteGrowthRecords(const Options& options, const DirTree& older, const DirTree& newer, TextOut& out) {
  // Metrics cannot get here, since ParseOptions allows it one report only, so the last branch is
  // CSV.
  const Growth growth = CompareTrees(older, newer);
  if (options.kind == OutputKind::Top)
    WriteGrowthTop(older, newer, growth, options.top, out);
  else if (options.kind == OutputKind::Json)
    WriteGrowthJsonLines(older, newer, growth, out);
  else
    WriteGrowthCsv(older, newer, growth, out);
}

// Needs at least one report, which ParseOptions ensures. Two reports are compared, in the order
// OLD NEW; as every other kind of two reports returns at once, only the page has to tell one
// report from two in the switch.
void WriteOutput(const Options& options, const std::vector<std::unique_ptr<LoadedReport>>& reports, TextOut& out) {
  if (reports.size() == 2 && options.kind != OutputKind::Page)
    return WriteGrowthRecords(options, reports[0]->tree, reports[1]->tree, out);
  const DirTree& tree = reports.back()->tree;
  switch (options.kind) {
    case OutputKind::Top:
      WriteTop(tree, options.top, options.own, out);
      break;
    case OutputKind::Json:
      WriteJsonLines(tree, out);
      break;
    case OutputKind::Csv:
      WriteCsv(tree, out);
      break;
    case OutputKind::Metrics:
      WriteMetrics(*reports.back(), options.depth.value_or(kDefaultMetricsDepth), out);
      break;
    case OutputKind::Page:
      if (reports.size() == 1)
        WriteMapPage(*reports[0], out);
      else
        WriteGrowthPage(*reports[0], *reports[1], CompareTrees(reports[0]->tree, reports[1]->tree), out);
      break;
  }
}

// Used in place of WriteOutput when Run has built a History, that is, from kHistoryReports reports
// on.
void WriteHistoryOutput(const Options& options, const History& history, TextOut& out) {
  switch (options.kind) {
    case OutputKind::Json:
      WriteHistoryJson(history, out);
      break;
    case OutputKind::Page:
      WriteHistoryPage(history, out);
      break;
    case OutputKind::Csv:
      WriteHistoryCsv(history, out);
      break;
    case OutputKind::Top:
      WriteHistoryTop(history, options.top, out);
      break;
    case OutputKind::Metrics:  // of one report: refused by ParseOptions
      break;
  }
}

// The reports full screen in the terminal until the user quits.
int RunBrowse(const Options& options) {
  // Asked before any report is read, so that a terminal that cannot be used is reported without
  // the wait.
  if (const std::string refusal = BrowseRefusal(); !refusal.empty()) {
    Complain(refusal);
    return kFailed;
  }
  std::vector<std::unique_ptr<LoadedReport>> reports;
  std::vector<ReadReportFile> files;  // nothing is written, so nothing can overwrite them
  bool complete = true;
  for (const std::string& name : options.reports) {
    reports.push_back(std::make_unique<LoadedReport>());
    // One unreadable report ends the run before the screen is taken over; an incomplete one is
    // shown and only changes the exit status.
    if (!Read(name, *reports.back(), files)) return kFailed;
    complete = complete && reports.back()->end.complete;
  }
  std::string error;
  if (!Browse(reports, error)) {
    Complain(error);
    return kFailed;
  }
  return complete ? kDone : kIncomplete;
}

// Reads every report first, then opens the output, writes it and commits it. A report that cannot
// be read therefore ends the run before the target is touched.
int Run(const Options& options) {
  if (options.browse) return RunBrowse(options);
  // Only the page is kept off a terminal; records and metrics are text and may go there. Checked
  // before the reports are read, which can take long.
  if (options.kind == OutputKind::Page && (options.output.empty() || options.output == "-") &&
      host::IsTerminal(stdout)) {
    Complain("the map is an HTML page: name a file for it with -o map.html (or redirect standard output)");
    return kFailed;
  }
  std::vector<std::unique_ptr<LoadedReport>> reports;
  std::vector<ReadReportFile> files;
  bool complete = true;
  std::optional<History> history;
  // Decided by the number of reports before the first is read, so that each can be handed over as
  // it comes instead of all being held in memory together.
  if (options.reports.size() >= kHistoryReports) history.emplace(options.reports.size());
  for (const std::string& name : options.reports) {
    auto report = std::make_unique<LoadedReport>();
    if (!Read(name, *report, files)) return kFailed;
    complete = complete && report->end.complete;
    if (history)
      history->Add(std::move(report));  // keeps what the history needs
    else
      reports.push_back(std::move(report));
  }
  if (history) history->Finish();
  // Built only after the loop, as it needs the identity of every report to refuse a target that is
  // one of them. From here on, each return destroys it, and its destructor removes a temporary
  // file that was not committed.
  OutputFile file(options.output, std::move(files));
  if (!file.Open()) {
    Complain(file.error());
    return kFailed;
  }
  {
    // The block ends the writer's life before Commit, which closes the stream of a file; Flush
    // hands over the last text while the stream is still open.
    TextOut out(file.stream());
    if (history)
      WriteHistoryOutput(options, *history, out);
    else
      WriteOutput(options, reports, out);
    out.Flush();
  }
  // Write errors show up here, and a regular target is replaced only now, so a failure before this
  // leaves the old file as it was.
  if (!file.Commit()) {
    Complain(file.error());
    return kFailed;
  }
  return complete ? kDone : kIncomplete;
}

}  // namespace
}  // namespace dgmap

int main(int argc, char** argv) {
  using namespace dgmap;
  host::PrepareProcess();
  try {
    // Skips the program's name, so the parser sees the arguments alone.
    const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
      Complain(parsed.error);
      return kFailed;
    }
    // Looked at before Run, because with help or version the parser returns without checking that
    // a report was named.
    if (parsed.options->help) {
      (void)std::fputs(kUsage, stdout);  // the flush below tells
      // Output is buffered, so a full disk or closed pipe may show only when it is flushed.
      return std::fflush(stdout) == 0 ? kDone : kFailed;
    }
    if (parsed.options->version) {
      std::printf("dirgauge-map %s\n", DIRGAUGE_VERSION);
      return std::fflush(stdout) == 0 ? kDone : kFailed;
    }
    return Run(*parsed.options);
  } catch (const std::bad_alloc&) {
    // Has to stand before std::exception, its base class, which would otherwise catch it.
    // Unwinding has already destroyed Run's OutputFile by now, and with it any temporary file.
    Complain("out of memory");
  } catch (const std::exception& error) {
    Complain(error.what());
  }
  return kFailed;
}
