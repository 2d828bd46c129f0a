#include "dirgauge-map/report_reader.h"

#include "dirgauge-map/report_error.h"
#include "dirgauge-map/stop_lines.h"

namespace dgmap {
namespace {

namespace format = dirgauge::report_format;
using format::EditionFormat;
using format::kBaseLabel;
using format::kCreditsStart;
using format::kHeaderLines;
constexpr std::size_t kIndent = format::kIndentPerLevel;

constexpr std::string_view TrimBlanksRight(std::string_view text) { return format::WithoutTrailingBlanks(text); }

// The column titles of header line 7, alike in both editions but for the
// blanks after them.
constexpr std::string_view kAbsolute = TrimBlanksRight(format::kDirgauge.absolute);

bool IsRule(const EditionFormat& edition, std::string_view text) {
  return text.size() == edition.rule_length && text == format::Rule(edition);
}

// substr stops at the end of `whole`, so a piece longer than that compares unequal, and an empty
// piece fits anything.
bool IsPrefixOf(std::string_view piece, std::string_view whole) { return whole.substr(0, piece.size()) == piece; }

// A stop can come inside a line end, and a stop message that begins with a
// line end of its own can be cut after its first byte: neither is text.
std::string_view WithoutCarriageReturns(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

const EditionFormat* EditionTitled(std::string_view trimmed) {
  for (const EditionFormat& edition : format::kEditions)
    if (trimmed == TrimBlanksRight(edition.title)) return &edition;
  return nullptr;
}

class Reader {
 public:
  Reader(LineSource& source, DirectorySink& sink) : source_(source), sink_(sink) {}

  ReportEnd Run();

 private:
  enum class State { Header, Body, Closed };

  void Line(std::string_view text, std::uint64_t number);
  std::string HeaderMismatch(std::string_view text) const;
  void HeaderLine(std::string_view text, std::uint64_t number);
  void BodyLine(std::string_view text, std::uint64_t number);
  bool CutPieceFits(std::string_view piece);
  void CutPiece(std::string_view piece, std::uint64_t number);
  void StartBody();
  ReportEnd Stop(std::uint64_t number, std::string reason);
  ReportEnd StopInside(std::string_view text, std::uint64_t number);

  LineSource& source_;
  DirectorySink& sink_;
  ReportFacts facts_;
  State state_ = State::Header;
  std::size_t header_done_ = 0;
  std::string pending_;
  std::uint64_t pending_number_ = 0;
  bool have_pending_ = false;
  std::string path_;                    // the last directory's path
  std::vector<std::size_t> path_ends_;  // length of its ancestors' paths, by depth
  std::size_t root_blanks_ = 0;         // blanks the root's own path begins with
  std::uint64_t directories_ = 0;
};

// What was expected in place of `text`, the next header line; empty when
// it is that line.
std::string Reader::HeaderMismatch(std::string_view text) const {
  const std::string_view trimmed = TrimBlanksRight(text);
  switch (header_done_) {
    case 0:
      if (EditionTitled(trimmed) == nullptr) return "the title line of a dirgauge or dirgauge16 report";
      break;
    case 1:
      if (!text.starts_with(kCreditsStart)) return "the credits line (\"-- ...\")";
      break;
    case 2:
    case 4:
      if (!trimmed.empty()) return "an empty header line";
      break;
    case 3:
      if (!text.starts_with(kBaseLabel)) return "the line \" base directory ...\"";
      break;
    case 5:
      if (trimmed != TrimBlanksRight(facts_.edition->columns))
        return "the column line \"bytes  %rel  %abs  directory\"";
      break;
    case 6:
      if (trimmed != kAbsolute) return "the column line \"absolute\"";
      break;
    case 7:
      if (!IsRule(*facts_.edition, text))
        return "the rule of " + std::to_string(facts_.edition->rule_length) + " dashes";
      break;
  }
  return {};
}

void Reader::HeaderLine(std::string_view text, std::uint64_t number) {
  std::string expected = HeaderMismatch(text);
  if (!expected.empty()) throw ReportError(number, std::move(expected));
  if (header_done_ == 0) facts_.edition = EditionTitled(TrimBlanksRight(text));
  if (header_done_ == 3) {
    std::string_view base = text.substr(kBaseLabel.size());
    if (base.ends_with(facts_.edition->after_base)) base.remove_suffix(facts_.edition->after_base.size());
    facts_.base = base;
    facts_.base_known = true;
  }
  if (++header_done_ == kHeaderLines) StartBody();
}

void Reader::StartBody() {
  state_ = State::Body;
  sink_.Header(facts_);
}

void Reader::BodyLine(std::string_view text, std::uint64_t number) {
  if (IsRule(*facts_.edition, text)) {
    if (directories_ == 0) throw ReportError(number, "the base directory's line before the closing rule");
    state_ = State::Closed;
    return;
  }
  auto fields = ParseDirectoryLine(text);
  if (!fields) throw ReportError(number, "a directory line (bytes, %rel, %abs, path) or the closing rule");
  // Totals stop at 2^63-1 and never wrap, so a negative one is not from a
  // report; an own size worked out from it would be meaningless.
  if (fields->bytes < 0) throw ReportError(number, "a total of 0 or more bytes");
  std::string_view after = fields->after_shares;
  if (after.ends_with(facts_.edition->after_path)) after.remove_suffix(facts_.edition->after_path.size());
  const std::size_t blanks = LeadingBlanks(after);

  DirectoryEntry entry;
  entry.bytes = fields->bytes;
  entry.rel = fields->rel;
  entry.abs = fields->abs;
  if (directories_ == 0) {
    if (blanks < kIndent) throw ReportError(number, "two blanks before the base directory's path");
    entry.path = after.substr(kIndent);
    entry.name = entry.path;
    root_blanks_ = blanks - kIndent;
  } else {
    if (blanks < root_blanks_ + 2 * kIndent || (blanks - root_blanks_) % kIndent != 0)
      throw ReportError(number, "an indentation of two blanks a level below the base directory");
    const std::size_t depth = (blanks - root_blanks_) / kIndent - 1;
    if (depth > path_ends_.size()) throw ReportError(number, "at most one level deeper than the line before");
    entry.depth = static_cast<std::uint32_t>(depth);
    entry.path = after.substr(kIndent * (depth + 1));
    const std::string_view parent = std::string_view(path_).substr(0, path_ends_[depth - 1]);
    if (!entry.path.starts_with(parent) || entry.path.size() < parent.size() + 2 ||
        entry.path[parent.size()] != format::kPathSeparator)
      throw ReportError(number, "a path made of its parent's path, \\ and a name");
    entry.name = entry.path.substr(parent.size() + 1);
  }
  path_.assign(entry.path);
  path_ends_.resize(entry.depth);
  path_ends_.push_back(entry.path.size());
  ++directories_;
  sink_.Directory(entry);
}

void Reader::Line(std::string_view text, std::uint64_t number) {
  switch (state_) {
    case State::Header:
      HeaderLine(text, number);
      break;
    case State::Body:
      BodyLine(text, number);
      break;
    case State::Closed:
      if (!TrimBlanksRight(text).empty()) throw ReportError(number, "nothing after the closing rule");
      break;
  }
}

// Whether `piece`, a line the report stopped in, can be what stood there:
// in the header the start of the line expected (or all of it), among the
// directories anything (it is left out), after the closing rule nothing.
bool Reader::CutPieceFits(std::string_view piece) {
  piece = WithoutCarriageReturns(piece);
  if (piece.empty() || state_ == State::Body) return true;
  if (state_ == State::Closed) return false;
  const std::string_view trimmed = TrimBlanksRight(piece);
  switch (header_done_) {
    case 0: {
      bool fits = false;
      for (const EditionFormat& edition : format::kEditions)
        if (IsPrefixOf(piece, edition.title) || trimmed == TrimBlanksRight(edition.title)) {
          fits = true;
          facts_.edition = &edition;
        }
      return fits;
    }
    case 1:
      return IsPrefixOf(piece, kCreditsStart) || piece.starts_with(kCreditsStart);
    case 2:
    case 4:
      return trimmed.empty();
    case 3:
      return IsPrefixOf(piece, kBaseLabel) || piece.starts_with(kBaseLabel);
    case 5:
      return IsPrefixOf(trimmed, TrimBlanksRight(facts_.edition->columns));
    case 6:
      return IsPrefixOf(trimmed, kAbsolute);
    case 7:
      return IsPrefixOf(piece, format::Rule(*facts_.edition));
  }
  return false;
}

void Reader::CutPiece(std::string_view piece, std::uint64_t number) {
  if (CutPieceFits(piece)) return;
  if (state_ == State::Closed) throw ReportError(number, "nothing after the closing rule");
  throw ReportError(number, HeaderMismatch(WithoutCarriageReturns(piece)));
}

ReportEnd Reader::Stop(std::uint64_t number, std::string reason) {
  if (state_ == State::Header && facts_.edition != nullptr) sink_.Header(facts_);
  ReportEnd end;
  end.line = number;
  end.reason = std::move(reason);
  end.directories = directories_;
  return end;
}

// The line the report stops in, which has no line end: the start of a
// line, or that followed by the start of dirgauge16's run-time error, where
// the full disk that stopped the report cut the message short too.
ReportEnd Reader::StopInside(std::string_view text, std::uint64_t number) {
  const std::string reason = "the report is cut short in line " + std::to_string(number);
  if (CutPieceFits(text)) return Stop(number, reason);
  const std::string_view bare = WithoutCarriageReturns(text);
  const std::size_t message = CutRuntimeErrorAt(bare);
  // Something of the report must come before it: a file of a few letters
  // alone is not a report.
  if (message != std::string_view::npos && (message > 0 || number > 1) && CutPieceFits(bare.substr(0, message)))
    return Stop(number, reason + ": " + std::string(bare.substr(message)));
  CutPiece(text, number);  // throws the expectation of this line
  return Stop(number, reason);
}

ReportEnd Reader::Run() {
  SourceLine line;
  while (source_.Next(line)) {
    if (line.number == 1 && line.text.starts_with("\xEF\xBB\xBF")) line.text.remove_prefix(3);
    const bool stop_message = IsHostStopMessage(line.text);
    if (stop_message || (!line.ended && have_pending_ && IsCutHostStopMessage(WithoutCarriageReturns(line.text)))) {
      // The message began with a line end of its own: the line before it
      // is one the report stopped in, unless it was that line end alone.
      if (have_pending_) CutPiece(pending_, pending_number_);
      return Stop(line.number, (stop_message ? "the report stops at line " : "the report is cut short in line ") +
                                   std::to_string(line.number) + ": " + std::string(WithoutCarriageReturns(line.text)));
    }
    if (have_pending_) Line(pending_, pending_number_);
    have_pending_ = false;
    const std::size_t runtime_error = RuntimeErrorAt(line.text);
    if (runtime_error != std::string_view::npos) {
      CutPiece(line.text.substr(0, runtime_error), line.number);
      return Stop(line.number, "the report stops at line " + std::to_string(line.number) + ": " +
                                   std::string(line.text.substr(runtime_error)));
    }
    if (!line.ended) return StopInside(line.text, line.number);
    pending_.assign(line.text);
    pending_number_ = line.number;
    have_pending_ = true;
  }
  if (have_pending_) Line(pending_, pending_number_);
  if (state_ == State::Header && header_done_ == 0)
    throw ReportError(1, "the title line of a dirgauge or dirgauge16 report");
  if (state_ != State::Closed)
    return Stop(pending_number_,
                "the report ends after line " + std::to_string(pending_number_) + " without its closing rule");
  ReportEnd end;
  end.complete = true;
  end.directories = directories_;
  return end;
}

}  // namespace

ReportEnd ReadReport(LineSource& source, DirectorySink& sink) { return Reader(source, sink).Run(); }

}  // namespace dgmap
