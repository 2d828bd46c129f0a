#include "dirgauge-map/page.h"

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

void WriteTail(TextOut& out) { out << "</script>\n<script>" << kPageScript << "</script>\n</body>\n</html>\n"; }

void WriteFacts(const LoadedReport& report, TextOut& out) {
    const ReportFacts& facts = report.tree.facts();
    out << "\"file\":";
    out.JsonString(report.label);
    out << ",\"edition\":";
    out.JsonString(facts.edition != nullptr ? facts.edition->name : std::string_view("unknown"));
    out << ",\"base\":";
    out.JsonString(facts.base);
    out << ",\"baseKnown\":" << (facts.baseKnown ? "true" : "false") << ",\"complete\":"
        << (report.end.complete ? "true" : "false") << ",\"stop\":";
    out.JsonString(report.end.reason);
}

// The tree as arrays in report order: depth (from which the page rebuilds
// each parent), bytes, the shares as printed, and the names in one string,
// each ended by a line feed (no name holds one).
void WriteTreeArrays(const DirTree& tree, TextOut& out) {
    out << "\"n\":" << static_cast<uint64_t>(tree.size()) << ",\"depth\":[";
    for (size_t i = 0; i < tree.size(); ++i) out << (i ? "," : "") << static_cast<uint64_t>(tree.depth(i));
    out << "],\"bytes\":[";
    for (size_t i = 0; i < tree.size(); ++i) out << (i ? "," : "") << tree.bytes(i);
    out << "],\"rel\":[";
    for (size_t i = 0; i < tree.size(); ++i) out << (i ? "," : "") << tree.rel(i);
    out << "],\"abs\":[";
    for (size_t i = 0; i < tree.size(); ++i) out << (i ? "," : "") << tree.abs(i);
    out << "],\"names\":\"";
    for (size_t i = 0; i < tree.size(); ++i) {
        out.JsonStringPiece(tree.name(i));
        out << "\\n";
    }
    out << '"';
}

}  // namespace

void WriteMapPage(const LoadedReport& report, TextOut& out) {
    WriteHead(out);
    out << "<script type=\"application/json\" id=\"dg-data\">{\"view\":\"map\",\"report\":{";
    WriteFacts(report, out);
    out << "},";
    WriteTreeArrays(report.tree, out);
    out << "}";
    WriteTail(out);
}

void WriteGrowthPage(const LoadedReport& older, const LoadedReport& newer, const Growth& growth, TextOut& out) {
    WriteHead(out);
    out << "<script type=\"application/json\" id=\"dg-data\">{\"view\":\"growth\",\"older\":{";
    WriteFacts(older, out);
    out << ",\"total\":" << (older.tree.empty() ? int64_t{0} : older.tree.bytes(0)) << "},\"report\":{";
    WriteFacts(newer, out);
    out << "},";
    WriteTreeArrays(newer.tree, out);
    out << ",\"before\":[";
    for (size_t i = 0; i < growth.older.size(); ++i) {
        const int32_t match = growth.older[i];
        out << (i ? "," : "") << (match == DirTree::kNone ? int64_t{-1} : older.tree.bytes(static_cast<size_t>(match)));
    }
    out << "],\"gone\":{\"parent\":[";
    for (size_t i = 0; i < growth.gone.size(); ++i) out << (i ? "," : "") << int64_t{growth.gone[i].parent};
    out << "],\"bytes\":[";
    for (size_t i = 0; i < growth.gone.size(); ++i)
        out << (i ? "," : "") << older.tree.bytes(static_cast<size_t>(growth.gone[i].older));
    out << "],\"names\":\"";
    for (const GoneDirectory& gone : growth.gone) {
        out.JsonStringPiece(older.tree.name(static_cast<size_t>(gone.older)));
        out << "\\n";
    }
    out << "\"}}";
    WriteTail(out);
}

}  // namespace dgmap
