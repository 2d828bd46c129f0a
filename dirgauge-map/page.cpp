#include "dirgauge-map/page.h"

#include <vector>

#include "dirgauge-map/changes.h"
#include "dirgauge-map/host_path.h"
#include "dirgauge-map/not_counted.h"
#include "dirgauge-map/packed_column.h"
#include "dirgauge-map/page_assets.h"
#include "dirgauge-map/sha256.h"

namespace dgmap {
namespace {

// Nothing but the page's own script and style may run or load: no network,
// no other origin, no plug-in, no form target.
void WriteHead(TextOut& out) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src '"
      << CspHash(kPageScript) << "'; style-src '" << CspHash(kPageStyle)
      << "'; img-src data:; base-uri 'none'; form-action 'none'\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>dirgauge-map</title>\n<style>" << kPageStyle << "</style>\n</head>\n<body>\n"
      << kPageBody << "\n";
}

// The data is JSON in which no `<`, `>` or `&` stands unescaped (see
// TextOut::JsonString), so that it can stand in an HTML comment, which no
// `-->` can end early, where the parser passes over it fastest: a script
// element's text is read twice as slowly in Chromium and a hundred times
// as slowly in WebKit (25 s for 24 MB), an element's text slower too.
void OpenData(TextOut& out) { out << "<div id=\"dg-data\" hidden><!--"; }

void WriteTail(TextOut& out) { out << "--></div>\n<script>" << kPageScript << "</script>\n</body>\n</html>\n"; }

}  // namespace

void WriteReportFacts(const LoadedReport& report, TextOut& out) {
  const ReportFacts& facts = report.tree.facts();
  out << "\"file\":";
  out.JsonString(report.label);
  out << ",\"edition\":";
  out.JsonString(facts.edition != nullptr ? facts.edition->name : std::string_view("unknown"));
  out << ",\"base\":";
  out.JsonString(facts.base);
  out << ",\"baseKnown\":" << (facts.base_known ? "true" : "false")
      << ",\"complete\":" << (report.end.complete ? "true" : "false") << ",\"stop\":";
  out.JsonString(report.end.reason);
  out << ",\"looksEmpty\":" << (BaseLooksEmpty(report.tree) ? "true" : "false") << ",\"hostSeparator\":";
  const char separator = HostSeparator(report.tree);
  out.JsonString(std::string_view(&separator, 1));
}

void WritePageTexts(TextOut& out) {
  out << "\"texts\":{\"notCounted\":";
  out.JsonString(kNotCounted);
  out << ",\"baseLooksEmpty\":";
  out.JsonString(kBaseLooksEmpty);
  out << "},";
}

void WriteShareColumns(const DirTree& tree, const std::vector<std::int32_t>& order, TextOut& out) {
  PackedColumn rel, abs;
  std::vector<std::size_t> rel_text, abs_text;
  for (std::size_t k = 0; k < order.size(); ++k) {
    bool negative = false;
    std::uint64_t hundredths = 0;
    if (order[k] == DirTree::kNone) {
      rel.Add(0);
      abs.Add(0);
      continue;
    }
    const std::size_t i = static_cast<std::size_t>(order[k]);
    if (!ShareHundredths(tree.rel(i), negative, hundredths)) rel_text.push_back(k);
    rel.AddSignMagnitude(negative, hundredths);
    if (!ShareHundredths(tree.abs(i), negative, hundredths)) abs_text.push_back(k);
    abs.AddSignMagnitude(negative, hundredths);
  }
  const auto column = [&](const char* name, const PackedColumn& values) {
    out << ",\"" << name << "\":";
    values.WriteJson(out);
  };
  column("rel", rel);
  column("abs", abs);
  const auto texts = [&](const char* name, const std::vector<std::size_t>& which, auto share) {
    out << ",\"" << name << "\":{";
    for (std::size_t k = 0; k < which.size(); ++k) {
      out << (k ? ",\"" : "\"") << static_cast<std::uint64_t>(which[k]) << "\":";
      out.JsonString(share(static_cast<std::size_t>(order[which[k]])));
    }
    out << "}";
  };
  texts("relText", rel_text, [&](std::size_t i) { return tree.rel(i); });
  texts("absText", abs_text, [&](std::size_t i) { return tree.abs(i); });
}

namespace {

// The tree as packed columns in report order: each directory's parent as
// its distance back (0 for the base; small for most, so that the column
// stays short), bytes, and the shares in hundredths with their sign (so
// -0.00 stays -0.00); a share too large for that goes as its text. The
// names follow in one string, each ended by a line feed (no name holds one).
void WriteTreeColumns(const DirTree& tree, TextOut& out) {
  PackedColumn parent, bytes;
  std::vector<std::int32_t> order(tree.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const std::int32_t up = tree.parent(i);
    parent.Add(up == DirTree::kNone ? 0 : i - static_cast<std::size_t>(up));
    bytes.AddSigned(tree.bytes(i));
    order[i] = static_cast<std::int32_t>(i);
  }
  out << "\"n\":" << static_cast<std::uint64_t>(tree.size()) << ",\"parent\":";
  parent.WriteJson(out);
  out << ",\"bytes\":";
  bytes.WriteJson(out);
  WriteShareColumns(tree, order, out);
  out << ",\"names\":\"";
  for (std::size_t i = 0; i < tree.size(); ++i) {
    out.JsonStringPiece(tree.name(i));
    out << "\\n";
  }
  out << '"';
}

// Core's largest changes anywhere, in their order: each row's kind (0 the
// own files of a directory in both reports, 1 a new directory, 2 a gone
// one), where it is (the newer directory; for a gone one, its place among
// the gone directories), and the change. A directory whose own files did
// not change is no row, as in --top. (Only where the newer report holds
// nothing is a gone row not among the gone directories: the page shows no
// tree then.)
void WriteLargestChanges(const DirTree& older, const DirTree& newer, const Growth& growth, TextOut& out) {
  std::vector<std::int32_t> gone_at(older.size(), DirTree::kNone);
  for (std::size_t k = 0; k < growth.gone.size(); ++k)
    gone_at[static_cast<std::size_t>(growth.gone[k].older)] = static_cast<std::int32_t>(k);
  PackedColumn kind, at, change;
  std::uint64_t rows = 0;
  for (const Change& row : LargestChanges(older, newer, growth)) {
    if (row.kind == ChangeKind::kOwnFiles && row.change() == 0) continue;
    if (row.kind == ChangeKind::kGone && gone_at[static_cast<std::size_t>(row.older)] == DirTree::kNone) continue;
    kind.Add(row.kind == ChangeKind::kOwnFiles ? 0 : row.kind == ChangeKind::kNew ? 1 : 2);
    at.Add(static_cast<std::uint64_t>(row.kind == ChangeKind::kGone ? gone_at[static_cast<std::size_t>(row.older)]
                                                                    : row.newer));
    change.AddSigned(row.change());
    ++rows;
  }
  out << "\"changes\":{\"n\":" << rows << ",\"kind\":";
  kind.WriteJson(out);
  out << ",\"at\":";
  at.WriteJson(out);
  out << ",\"change\":";
  change.WriteJson(out);
  out << "}";
}

}  // namespace

void WritePage(TextOut& out, const PageDataBlock& data) {
  WriteHead(out);
  OpenData(out);
  data(out);
  WriteTail(out);
}

void WriteMapPage(const LoadedReport& report, TextOut& out) {
  WriteHead(out);
  OpenData(out);
  out << "{\"view\":\"map\",";
  WritePageTexts(out);
  out << "\"report\":{";
  WriteReportFacts(report, out);
  out << "},";
  WriteTreeColumns(report.tree, out);
  out << "}";
  WriteTail(out);
}

void WriteGrowthPage(const LoadedReport& older, const LoadedReport& newer, const Growth& growth, TextOut& out) {
  WriteHead(out);
  OpenData(out);
  out << "{\"view\":\"growth\",";
  WritePageTexts(out);
  out << "\"older\":{";
  WriteReportFacts(older, out);
  // As text: the page reads it exactly, where a JSON number would be a double.
  out << ",\"total\":\"" << (older.tree.empty() ? std::int64_t{0} : older.tree.bytes(0)) << "\"},\"report\":{";
  WriteReportFacts(newer, out);
  out << "},";
  WriteTreeColumns(newer.tree, out);
  PackedColumn before, gone_parent, gone_bytes;
  for (const std::int32_t match : growth.older)
    before.AddSigned(match == DirTree::kNone ? std::int64_t{-1} : older.tree.bytes(static_cast<std::size_t>(match)));
  for (const GoneDirectory& gone : growth.gone) {
    gone_parent.Add(static_cast<std::uint64_t>(gone.parent));
    gone_bytes.AddSigned(older.tree.bytes(static_cast<std::size_t>(gone.older)));
  }
  out << ",\"before\":";
  before.WriteJson(out);
  out << ",\"gone\":{\"n\":" << static_cast<std::uint64_t>(growth.gone.size()) << ",\"parent\":";
  gone_parent.WriteJson(out);
  out << ",\"bytes\":";
  gone_bytes.WriteJson(out);
  out << ",\"names\":\"";
  for (const GoneDirectory& gone : growth.gone) {
    out.JsonStringPiece(older.tree.name(static_cast<std::size_t>(gone.older)));
    out << "\\n";
  }
  out << "\"},";
  WriteLargestChanges(older.tree, newer.tree, growth, out);
  out << "}";
  WriteTail(out);
}

}  // namespace dgmap
