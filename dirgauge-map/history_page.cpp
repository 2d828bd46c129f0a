#include "dirgauge-map/history_page.h"

#include <limits>
#include <vector>

#include "dirgauge-map/changes.h"
#include "dirgauge-map/packed_column.h"

namespace dgmap {
namespace {

// The history's data, in the page's data element as the other views'
// (page.cpp), one JSON object:
//
//   {"view": "history",
//    "texts": {...},          what the page says of every report (page.cpp)
//    "report": {...},         the newest report's facts, as the map's "report"
//    "reports": [             one per report, in the order given (oldest first)
//      {"file": "r1.txt.gz",         the name as given ("-": standard input)
//       "modified": 1767225600,      its modification time, seconds since
//                                    1970 UTC; null where there is none (a pipe)
//       "edition": "dirgauge", "base": "/srv", "baseKnown": true,
//       "complete": true,            false: it stops early, and "stop" says why
//       "stop": "",
//       "directories": 1234}, ...],
//    "n": 1300,               the directories of all the reports together
//    "depth": "...",          packed column (packed_column.h): each one's depth,
//                             parents before their children, siblings in the
//                             order they first appear; the page rebuilds each
//                             parent from it
//    "names": "...",          the names in that order, each ended by a line feed;
//                             the base's is the newest report's base
//    "rel", "abs", "relText", "absText":
//                             the newest report's shares in that order, as the
//                             map's (0.00 for a directory it does not hold)
//    "steps": ["...", ...],   one packed column per report: the directories
//                             whose own bytes (the total less the totals of
//                             the subdirectories in that report) differ from
//                             the report before (the first: from nothing), as
//                             pairs: how many directories are passed over
//                             since the last pair (theirs as in the report
//                             before), then the own bytes as a signed value,
//                             -1 for a directory the report does not hold
//    "totals": ["...", ...],  one packed column per report: the directories
//                             whose total is not their own bytes and their
//                             subdirectories' totals (a total that stopped at
//                             the largest 64-bit value), as pairs: how many
//                             directories are passed over, then the total
//                             (their own bytes are then 0)
//    "changes": {             the largest changes between the first report
//                             and the last, largest first (changes.h: a
//                             change shows once, at the directory that holds
//                             it), rows without a change left out, at most
//                             kPageChanges of them
//      "n": 12,
//      "at": "...",           packed: the directory of each row, an index
//                             into the directories above
//      "kind": "...",         packed: 0 its own files changed, 1 new (its
//                             whole total), 2 gone (the same)
//      "before": "...",       packed signed: own bytes before, or the total
//      "after": "..."}}       of a gone one (after: 0), or 0 for a new one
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

// The newest report's shares, in the order of the history's directories.
void WriteNewestShares(const History& history, TextOut& out) {
  const DirTree& newest = history.last().tree;
  std::vector<std::int32_t> order(history.tree().size(), DirTree::kNone);
  for (std::size_t i = 0; i < newest.size(); ++i)
    order[static_cast<std::size_t>(history.InTree(true, i))] = static_cast<std::int32_t>(i);
  WriteShareColumns(newest, order, out);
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

// Each report's own bytes of every directory (its total less its
// subdirectories' totals in that report, or kAbsent), and the directories
// whose total is not their own bytes and their subdirectories' totals: a
// total that stopped at the largest 64-bit value, or a made-up report's.
struct OwnBytes {
  std::vector<std::int64_t> own;
  std::vector<std::size_t> odd_totals;
};

OwnBytes OwnBytesIn(const History& history, std::size_t report) {
  const DirTree& tree = history.tree();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::vector<std::int64_t> below(tree.size(), 0);  // the subdirectories' totals, stopping at kMax
  for (std::size_t i = tree.size(); i-- > 1;) {
    const std::int64_t bytes = history.bytes(report, i);
    if (bytes == History::kAbsent) continue;
    std::int64_t& sum = below[static_cast<std::size_t>(tree.parent(i))];
    sum = sum > kMax - bytes ? kMax : sum + bytes;
  }
  OwnBytes result;
  result.own.resize(tree.size(), History::kAbsent);
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::int64_t bytes = history.bytes(report, i);
    if (bytes == History::kAbsent) continue;
    if (below[i] == kMax || below[i] > bytes) {
      result.own[i] = 0;
      result.odd_totals.push_back(i);
    } else {
      result.own[i] = bytes - below[i];
    }
  }
  return result;
}

// A week changes the files of a few percent of the directories, and the
// totals of all their ancestors: each report costs the own bytes that
// changed since the report before, not the whole tree again.
void WriteSteps(const History& history, TextOut& out) {
  std::vector<PackedColumn> steps;
  std::vector<PackedColumn> totals;
  std::vector<std::int64_t> before(history.tree().size(), History::kAbsent);
  for (std::size_t k = 0; k < history.reports().size(); ++k) {
    const OwnBytes now = OwnBytesIn(history, k);
    PackedColumn& step = steps.emplace_back();
    std::uint64_t passed = 0;
    for (std::size_t i = 0; i < now.own.size(); ++i) {
      if (now.own[i] == before[i]) {
        ++passed;
        continue;
      }
      step.Add(passed);
      step.AddSigned(now.own[i]);
      passed = 0;
    }
    PackedColumn& odd = totals.emplace_back();
    std::size_t last = 0;
    for (const std::size_t i : now.odd_totals) {
      odd.Add(i - last);
      odd.AddSigned(history.bytes(k, i));
      last = i + 1;
    }
    before = now.own;
  }
  const auto list = [&](const char* name, const std::vector<PackedColumn>& columns) {
    out << ",\"" << name << "\":[";
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) out << ',';
      columns[k].WriteJson(out);
    }
    out << "]";
  };
  list("steps", steps);
  list("totals", totals);
}

// The page lists the largest; --top gives any number of them.
constexpr std::size_t kPageChanges = 1000;

void WriteChanges(const History& history, TextOut& out) {
  const DirTree& first = history.first().tree;
  const DirTree& last = history.last().tree;
  PackedColumn at, kind, before, after;
  std::size_t rows = 0;
  for (const Change& row : LargestChanges(first, last, CompareTrees(first, last))) {
    if (rows == kPageChanges) break;
    if (row.kind == ChangeKind::kOwnFiles && row.change() == 0) continue;
    const bool gone = row.kind == ChangeKind::kGone;
    at.Add(static_cast<std::uint64_t>(history.InTree(!gone, static_cast<std::size_t>(gone ? row.older : row.newer))));
    kind.Add(row.kind == ChangeKind::kOwnFiles ? 0 : row.kind == ChangeKind::kNew ? 1 : 2);
    before.AddSigned(row.before);
    after.AddSigned(row.after);
    ++rows;
  }
  out << ",\"changes\":{\"n\":" << static_cast<std::uint64_t>(rows);
  const auto column = [&](const char* name, const PackedColumn& values) {
    out << ",\"" << name << "\":";
    values.WriteJson(out);
  };
  column("at", at);
  column("kind", kind);
  column("before", before);
  column("after", after);
  out << "}";
}

}  // namespace

void WriteHistoryPage(const History& history, TextOut& out) {
  WritePage(out, [&](TextOut& data) {
    data << "{\"view\":\"history\",";
    WritePageTexts(data);
    data << "\"report\":{";
    WriteReportFacts(history.last(), data);
    data << "},";
    WriteReports(history, data);
    WriteTree(history.tree(), data);
    WriteNewestShares(history, data);
    WriteSteps(history, data);
    WriteChanges(history, data);
    data << "}";
  });
}

}  // namespace dgmap
