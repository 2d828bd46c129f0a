#include "dirgauge-map/history_page.h"

#include "dirgauge-map/packed_column.h"

namespace dgmap {
namespace {

// The history's data, a JSON object in an element of its own:
//
//   <script type="application/json" id="dg-history">{
//     "view": "history",
//     "reports": [            one per report, in the order given (oldest first)
//       {"file": "r1.txt.gz",         the name as given ("-": standard input)
//        "modified": 1767225600,      its modification time, seconds since
//                                     1970 UTC; null where there is none (a pipe)
//        "edition": "dirgauge", "base": "/srv", "baseKnown": true,
//        "complete": true,            false: it stops early, and "stop" says why
//        "stop": "",
//        "directories": 1234}, ...],
//     "n": 1300,              the directories of all the reports together
//     "depth": "...",         packed column (packed_column.h): each one's depth,
//                             parents before their children, siblings in the
//                             order they first appear; the page rebuilds each
//                             parent from it, as it does for one report
//     "names": "...",         the names in that order, each ended by a line feed;
//                             the base's is the newest report's base
//     "steps": ["...", ...],  one packed column per report: the directories
//                             whose bytes differ from the report before (the
//                             first: from nothing), as pairs: how many
//                             directories are passed over since the last pair
//                             (their bytes as in the report before), then the
//                             bytes as a signed value, -1 for a directory the
//                             report does not hold
//     "changes": {...}        the largest changes over the period: see
//                             WriteChanges
//   }</script>
//
// Exact bytes stay integers, as in the page's other data: 2 x |value| +
// (value < 0), seven bits a byte.
void WriteReports(const History& history, TextOut& out) {
  out << "\"reports\":[";
  bool first = true;
  for (const HistoryReport& report : history.reports()) {
    out << (first ? "{" : ",{") << "\"file\":";
    first = false;
    out.JsonString(report.label);
    out << ",\"modified\":";
    if (report.modified)
      out << *report.modified;
    else
      out << "null";
    out << ",\"edition\":";
    out.JsonString(report.facts.edition != nullptr ? report.facts.edition->name : std::string_view("unknown"));
    out << ",\"base\":";
    out.JsonString(report.facts.base);
    out << ",\"baseKnown\":" << (report.facts.base_known ? "true" : "false")
        << ",\"complete\":" << (report.end.complete ? "true" : "false") << ",\"stop\":";
    out.JsonString(report.end.reason);
    out << ",\"directories\":" << static_cast<std::uint64_t>(report.directories) << "}";
  }
  out << "]";
}

void WriteTree(const DirTree& tree, TextOut& out) {
  PackedColumn depth;
  for (std::size_t i = 0; i < tree.size(); ++i) depth.Add(tree.depth(i));
  out << ",\"n\":" << static_cast<std::uint64_t>(tree.size()) << ",\"depth\":";
  depth.WriteJson(out);
  out << ",\"names\":\"";
  for (std::size_t i = 0; i < tree.size(); ++i) {
    out.JsonStringPiece(tree.name(i));
    out << "\\n";
  }
  out << '"';
}

// A few percent of the directories change from one week to the next, so
// each report costs what changed in it, not the whole tree again.
void WriteSteps(const History& history, TextOut& out) {
  out << ",\"steps\":[";
  const std::size_t count = history.tree().size();
  for (std::size_t k = 0; k < history.reports().size(); ++k) {
    PackedColumn step;
    std::uint64_t passed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t bytes = history.bytes(k, i);
      const std::int64_t before = k == 0 ? History::kAbsent : history.bytes(k - 1, i);
      if (bytes == before) {
        ++passed;
        continue;
      }
      step.Add(passed);
      step.AddSigned(bytes);
      passed = 0;
    }
    if (k > 0) out << ',';
    step.WriteJson(out);
  }
  out << "]";
}

}  // namespace

void WriteHistoryData(const History& history, TextOut& out) {
  out << "<script type=\"application/json\" id=\"dg-history\">{\"view\":\"history\",";
  WriteReports(history, out);
  WriteTree(history.tree(), out);
  WriteSteps(history, out);
  out << "}</script>\n";
}

void WriteHistoryPage(const History& history, TextOut& out) {
  WriteMapPage(history.last(), out, [&](TextOut& more) { WriteHistoryData(history, more); });
}

}  // namespace dgmap
