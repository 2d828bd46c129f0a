/*
 * Turns a history of reports into JSON lines, CSV rows or a terminal listing. The two record
 * writers walk the history's tree with its paths, take the first and the last report as before and
 * after, and derive change, state and daily rate through the same helpers, so the formats agree.
 * The listing instead compares the first and last reports' own trees and passes the result to the
 * growth writer. These writers need at least one report, since they take the first and last
 * without checking.
 */
#include "dirgauge-map/history_records.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "dirgauge-map/growth_records.h"
#include "dirgauge-map/host_path.h"
#include "dirgauge-map/record_text.h"

namespace dgmap {
namespace {

// Absence is settled before sizes are compared, because kAbsent is a marker, not a size: from
// absent to 0 bytes is "new", although the change is 0.
std::string_view State(std::int64_t before, std::int64_t after) {
  if (before == History::kAbsent) return after == History::kAbsent ? "between" : "new";
  if (after == History::kAbsent) return "gone";
  return after > before ? "grown" : after < before ? "shrunk" : "same";
}

// Absent counts as 0 bytes; totals stop at the largest 64-bit value, so a
// change always fits.
std::int64_t Change(std::int64_t before, std::int64_t after) {
  return (after == History::kAbsent ? 0 : after) - (before == History::kAbsent ? 0 : before);
}

void Bytes(TextOut& out, std::int64_t bytes) {
  if (bytes == History::kAbsent)
    out << "null";
  else
    out << bytes;
}

}  // namespace

std::string UtcTime(std::int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds when{std::chrono::seconds{seconds}};
  // Rounding down, not towards zero, keeps the time of day from going negative before 1970: -1
  // second falls on day -1 with 23:59:59 left, giving 1969-12-31T23:59:59Z.
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  char text[48];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
  return text;
}

// Scales the change to 86400 seconds: 7 bytes over two days (172800 s) is 3.5, which rounds away
// from zero to 4, and -7 gives -4. A single report, or a last one older than the first, spans less
// than a second and so has no rate.
std::optional<std::int64_t> PerDay(const History& history, std::int64_t change) {
  const auto& reports = history.reports();
  if (reports.empty() || !reports.front().modified || !reports.back().modified) return std::nullopt;
  const double seconds = static_cast<double>(*reports.back().modified) - static_cast<double>(*reports.front().modified);
  if (seconds < 1) return std::nullopt;
  const double per_day = std::round(static_cast<double>(change) * 86400.0 / seconds);
  // A large change over a few seconds can exceed 64 bits, and converting such a double to an
  // integer is undefined, hence the clamp before the cast.
  constexpr double kLimit = 9.2e18;  // within the 64-bit range
  return static_cast<std::int64_t>(std::fmax(-kLimit, std::fmin(kLimit, per_day)));
}

void WriteHistoryJson(const History& history, TextOut& out) {
  const std::size_t last = history.reports().size() - 1;
  ForEachWithPaths(history.tree(), [&](std::size_t i, std::string_view path, std::string_view host_path) {
    const std::int64_t before = history.bytes(0, i);
    const std::int64_t after = history.bytes(last, i);
    const std::int64_t change = Change(before, after);
    out << "{\"path\":";
    out.JsonString(path);
    out << ",\"host_path\":";
    out.JsonString(host_path);
    out << ",\"before\":";
    Bytes(out, before);
    out << ",\"after\":";
    Bytes(out, after);
    out << ",\"change\":" << change << ",\"state\":\"" << State(before, after) << "\",\"per_day\":";
    if (const auto per_day = PerDay(history, change))
      out << *per_day;
    else
      out << "null";
    out << ",\"bytes\":[";
    // The first and last elements repeat before and after; a "between" directory has null in both
    // and its sizes only in the middle.
    for (std::size_t k = 0; k <= last; ++k) {
      if (k > 0) out << ',';
      Bytes(out, history.bytes(k, i));
    }
    out << "]}\n";
  });
}

void WriteHistoryCsv(const History& history, TextOut& out) {
  out << "path,host_path,before,after,change,state,per_day";
  for (const HistoryReport& report : history.reports()) {
    out << ',';
    out.CsvField(SpreadsheetText(ReportLabel(report)));
  }
  out << "\r\n";
  const std::size_t last = history.reports().size() - 1;
  const auto cell = [&](std::int64_t bytes) {
    if (bytes != History::kAbsent) out << bytes;
  };
  ForEachWithPaths(history.tree(), [&](std::size_t i, std::string_view path, std::string_view host_path) {
    const std::int64_t before = history.bytes(0, i);
    const std::int64_t after = history.bytes(last, i);
    const std::int64_t change = Change(before, after);
    out.CsvField(SpreadsheetText(path));
    out << ',';
    out.CsvField(SpreadsheetText(host_path));
    out << ',';
    cell(before);
    out << ',';
    cell(after);
    out << ',' << change << ',' << State(before, after) << ',';
    if (const auto per_day = PerDay(history, change)) out << *per_day;
    // Each report's cell brings its own leading comma, so an empty per_day or an absent size still
    // holds its column under the header.
    for (std::size_t k = 0; k <= last; ++k) {
      out << ',';
      cell(history.bytes(k, i));
    }
    out << "\r\n";
  });
}

std::string ReportLabel(const HistoryReport& report) {
  return report.modified ? UtcTime(*report.modified) : report.label == "-" ? "standard input" : report.label;
}

void WriteHistoryTop(const History& history, std::size_t count, TextOut& out) {
  const auto& reports = history.reports();
  GrowthPeriod period;
  period.heading = "From " + ReportLabel(reports.front()) + " to " + ReportLabel(reports.back()) + ": " +
                   std::to_string(reports.size()) + " reports";
  // The length is named only when time runs forward between the two ends: 129600 seconds reads
  // "1.5 days".
  if (reports.front().modified && reports.back().modified && *reports.front().modified < *reports.back().modified) {
    const std::int64_t seconds = *reports.back().modified - *reports.front().modified;
    char days[32];
    (void)std::snprintf(days, sizeof days, "%.1f", static_cast<double>(seconds) / 86400.0);
    period.heading += std::string(", ") + days + " days";
  }
  period.heading += "; the largest changes between the first and the last";
  period.per_day = [&](std::int64_t change) { return PerDay(history, change); };
  const DirTree& first = history.first().tree;
  const DirTree& last = history.last().tree;
  WriteGrowthTop(first, last, CompareTrees(first, last), count, period, out);
}

}  // namespace dgmap
