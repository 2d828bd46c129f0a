/*
 * Turns one report into gauges in the text exposition format. SizeSeries walks the tree once,
 * turns each path within the depth into a label and merges those that come out equal; WriteMetrics
 * then prints the series between a comment on the report and a gauge that tells whether it was
 * whole. All series are gathered before the first is printed, since a later directory may still
 * add to an earlier one.
 */
#include "dirgauge-map/metrics.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "dirgauge-map/host_path.h"
#include "dirgauge-map/human_units.h"
#include "platform/utf8.h"

namespace dgmap {
namespace {

constexpr std::string_view kSizeMetric = "node_directory_size_bytes";
constexpr std::string_view kCompleteMetric = "dirgauge_report_complete";

// A label value: valid UTF-8 (other bytes as U+FFFD), and the three
// characters the format escapes.
std::string LabelValue(std::string_view path) {
  std::string escaped;
  // Going byte by byte is enough: in valid UTF-8 the bytes of a longer character are all 0x80 or
  // above, so none looks like a quote, a backslash or a line feed.
  for (const char c : dirgauge::utf8::ValidUtf8(path)) {
    if (c == '\\' || c == '"') {
      escaped.push_back('\\');
      escaped.push_back(c);
    } else if (c == '\n') {
      escaped.append("\\n");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

// Totals stop at the largest 64-bit value, as the programs' do.
std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
  // Compares before adding, so the sum itself cannot overflow: with a at the maximum less 5 and b
  // at 7, the result is the maximum. b must not be negative, or the subtraction would overflow.
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

struct Series {
  std::string label;
  std::int64_t bytes;
};

// The series in report order, one for each path.
std::vector<Series> SizeSeries(const DirTree& tree, std::uint32_t depth) {
  std::vector<Series> series;
  // From label to index in `series`. The key is the finished label, not the raw path, because
  // different bytes can become the same U+FFFD.
  std::unordered_map<std::string, std::size_t> by_label;
  PathWalk walk(tree);
  for (std::size_t i = 0; i < tree.size(); ++i) {
    // Skips instead of stopping, since a shallower directory may follow.
    if (tree.depth(i) > depth) continue;
    walk.MoveTo(i);
    std::string label = LabelValue(walk.host());
    // The map copies the label, so it can be moved into the series below. A repeated label keeps
    // its first place: 100 and 50 bytes become one series of 150.
    const auto [found, added] = by_label.try_emplace(label, series.size());
    if (added)
      series.push_back({std::move(label), tree.bytes(i)});
    else
      series[found->second].bytes = SaturatingSum(series[found->second].bytes, tree.bytes(i));
  }
  return series;
}

// A comment line: no line feed may end it early.
std::string CommentText(std::string_view text) {
  std::string line = dirgauge::utf8::ValidUtf8(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = '?';
  return line;
}

}  // namespace

void WriteMetrics(const LoadedReport& report, std::uint32_t depth, TextOut& out) {
  const DirTree& tree = report.tree;
  out << "# dirgauge-map " << CommentText(report.label) << ": " << static_cast<std::uint64_t>(tree.size())
      << " directories, the base " << (tree.empty() ? std::string("empty") : HumanBytes(tree.bytes(0)))
      << (report.end.complete ? "" : "; the report stops early") << "\n";
  out << "# HELP " << kSizeMetric
      << " Bytes of the files in the directory and in every directory below it (apparent sizes; directories "
         "whose names begin with a dot are not entered), from a dirgauge report.\n"
      << "# TYPE " << kSizeMetric << " gauge\n";
  for (const Series& one : SizeSeries(tree, depth))
    out << kSizeMetric << "{directory=\"" << one.label << "\"} " << one.bytes << "\n";
  // Written for an empty tree too, with an empty base label.
  out << "# HELP " << kCompleteMetric << " 1 when the report was whole, 0 when it stops early.\n"
      << "# TYPE " << kCompleteMetric << " gauge\n"
      << kCompleteMetric << "{base=\"" << (tree.empty() ? std::string() : LabelValue(tree.name(0))) << "\"} "
      << (report.end.complete ? "1" : "0") << "\n";
}

}  // namespace dgmap
