/*
 * Turns two matched trees into text: a listing of the largest changes, or one JSON or CSV record
 * per directory. Both record writers go through ForEachRecord, which walks the newer tree, looks
 * up the older bytes by growth.older and merges in the subtrees named by growth.gone; the listing
 * takes its rows from LargestChanges instead. The Growth must come from CompareTrees on these same
 * two trees in the same order, because its indexes are used unchecked.
 */
#include "dirgauge-map/growth_records.h"

#include <optional>
#include <string>
#include <string_view>

#include "dirgauge-map/changes.h"
#include "dirgauge-map/host_path.h"
#include "dirgauge-map/human_units.h"
#include "dirgauge-map/not_counted.h"
#include "dirgauge-map/record_text.h"

namespace dgmap {
namespace {

// One directory of either report, as the records give it.
struct Record {
  // Views, not copies: a visitor that keeps a record beyond its call has to copy the text.
  std::string_view path;
  std::string_view host_path;
  std::optional<std::int64_t> before;  // none: new
  std::optional<std::int64_t> after;   // none: gone
};

// A missing side counts as 0, so a new directory of 500 bytes gives 500 and a gone one -500.
// Totals are never below 0, so the difference cannot overflow.
std::int64_t ChangeOf(const Record& record) { return record.after.value_or(0) - record.before.value_or(0); }

// Missing sides are tested before either value is read; a new directory of 0 bytes is thus new,
// not same.
std::string_view StateOf(const Record& record) {
  if (!record.before) return "new";
  if (!record.after) return "gone";
  return *record.after > *record.before ? "grown" : *record.after < *record.before ? "shrunk" : "same";
}

// Visits the records in their order: each directory of the newer report,
// and after it the subtrees of the older that were gone from it.
template <typename Visit>
void ForEachRecord(const DirTree& older, const DirTree& newer, const Growth& growth, Visit visit) {
  PathWalk was(older);
  // Moves forward only, which suffices because CompareTrees appends the gone directories by
  // ascending newer parent.
  std::size_t gone = 0;
  const auto visit_gone_subtree = [&](std::size_t top) {
    // In report order a subtree is one unbroken run of deeper directories. With depths 1, 2, 3, 2,
    // 1 the run from the first covers four and stops at the last; `j == top` admits the top
    // itself.
    for (std::size_t j = top; j < older.size() && (j == top || older.depth(j) > older.depth(top)); ++j) {
      was.MoveTo(j);
      visit(Record{was.printed(), was.host(), older.bytes(j), std::nullopt});
    }
  };
  // CompareTrees lists nothing as gone when the newer tree is empty, so the whole older tree is
  // visited from its base here.
  if (newer.empty() && !older.empty()) visit_gone_subtree(0);
  ForEachWithPaths(newer, [&](std::size_t i, std::string_view path, std::string_view host_path) {
    const std::int32_t match = growth.older[i];
    std::optional<std::int64_t> before;
    if (match != DirTree::kNone) before = older.bytes(static_cast<std::size_t>(match));
    visit(Record{path, host_path, before, newer.bytes(i)});
    for (; gone < growth.gone.size() && growth.gone[gone].parent == static_cast<std::int32_t>(i); ++gone)
      visit_gone_subtree(static_cast<std::size_t>(growth.gone[gone].older));
  });
}

// A change of 0 would come out as shrunk, so the caller has to drop such rows first.
std::string_view StateOf(const Change& change) {
  if (change.kind == ChangeKind::kNew) return "new";
  if (change.kind == ChangeKind::kGone) return "gone";
  return change.change() > 0 ? "grown" : "shrunk";
}

}  // namespace

void WriteGrowthTop(const DirTree& older, const DirTree& newer, const Growth& growth, std::size_t count, TextOut& out) {
  WriteGrowthTop(older, newer, growth, count, GrowthPeriod{}, out);
}

void WriteGrowthTop(const DirTree& older, const DirTree& newer, const Growth& growth, std::size_t count,
                    const GrowthPeriod& period, TextOut& out) {
  out << kNotCounted << '\n';
  if (!period.heading.empty()) out << period.heading << '\n';
  out << AlignedRight("change", 11) << ' ';
  if (period.per_day) out << AlignedRight("per day", 10) << ' ';
  out << AlignedRight("before", 10) << ' ' << AlignedRight("after", 10) << "  state   path\n";
  PathWalk now(newer);
  PathWalk was(older);
  for (const Change& row : LargestChanges(older, newer, growth)) {
    if (count == 0) break;
    // Skipped before the count goes down, so `count` limits printed lines. New and gone
    // directories of 0 bytes are still listed.
    if (row.kind == ChangeKind::kOwnFiles && row.change() == 0) continue;
    --count;
    std::string_view path;
    if (row.kind == ChangeKind::kGone) {
      was.MoveTo(static_cast<std::size_t>(row.older));
      path = was.host();
    } else {
      now.MoveTo(static_cast<std::size_t>(row.newer));
      path = now.host();
    }
    const std::string before = row.kind == ChangeKind::kNew ? "-" : HumanBytes(row.before);
    const std::string after = row.kind == ChangeKind::kGone ? "-" : HumanBytes(row.after);
    std::string state(StateOf(row));
    // Pads to the longest state, keeping the paths in one column under their title.
    state.resize(6, ' ');
    out << AlignedRight(HumanChange(row.change()), 11) << ' ';
    if (period.per_day) {
      const std::optional<std::int64_t> rate = period.per_day(row.change());
      out << AlignedRight(rate ? HumanChange(*rate) : "-", 10) << ' ';
    }
    out << AlignedRight(before, 10) << ' ' << AlignedRight(after, 10) << "  " << state << "  " << Printable(path)
        << '\n';
  }
}

void WriteGrowthJsonLines(const DirTree& older, const DirTree& newer, const Growth& growth, TextOut& out) {
  // Null keeps an absent directory apart from one of 0 bytes.
  const auto number = [&](const std::optional<std::int64_t>& bytes) {
    if (bytes)
      out << *bytes;
    else
      out << "null";
  };
  ForEachRecord(older, newer, growth, [&](const Record& record) {
    out << "{\"path\":";
    out.JsonString(record.path);
    out << ",\"host_path\":";
    out.JsonString(record.host_path);
    out << ",\"before\":";
    number(record.before);
    out << ",\"after\":";
    number(record.after);
    out << ",\"change\":" << ChangeOf(record) << ",\"state\":\"" << StateOf(record) << "\"}\n";
  });
}

void WriteGrowthCsv(const DirTree& older, const DirTree& newer, const Growth& growth, TextOut& out) {
  out << "path,host_path,before,after,change,state\r\n";
  ForEachRecord(older, newer, growth, [&](const Record& record) {
    out.CsvField(SpreadsheetText(record.path));
    out << ',';
    out.CsvField(SpreadsheetText(record.host_path));
    out << ',';
    if (record.before) out << *record.before;
    out << ',';
    if (record.after) out << *record.after;
    out << ',' << ChangeOf(record) << ',' << StateOf(record) << "\r\n";
  });
}

}  // namespace dgmap
