#include "dirgauge-map/report_reader.h"

#include <algorithm>

#include "dirgauge-map/report_error.h"
#include "dirgauge-map/stop_lines.h"

namespace dgmap {
namespace {

constexpr std::string_view kBaseLabel = " base directory ";
constexpr std::string_view kAbsolute = "absolute";
constexpr size_t kHeaderLines = 8;

std::string_view TrimBlanksRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool AllDashes(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; });
}

bool IsPrefixOf(std::string_view piece, std::string_view whole) { return whole.substr(0, piece.size()) == piece; }

// A stop can come inside a line end, and a stop message that begins with a
// line end of its own can be cut after its first byte: neither is text.
std::string_view WithoutCarriageReturns(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

const EditionTexts* EditionTitled(std::string_view trimmed) {
  for (const EditionTexts& edition : kEditions)
    if (trimmed == edition.title) return &edition;
  return nullptr;
}

class Reader {
 public:
  Reader(LineSource& source, DirectorySink& sink) : source_(source), sink_(sink) {}

  ReportEnd Run();

 private:
  enum class State { Header, Body, Closed };

  void Line(std::string_view text, uint64_t number);
  std::string HeaderMismatch(std::string_view text) const;
  void HeaderLine(std::string_view text, uint64_t number);
  void BodyLine(std::string_view text, uint64_t number);
  bool CutPieceFits(std::string_view piece);
  void CutPiece(std::string_view piece, uint64_t number);
  void StartBody();
  ReportEnd Stop(uint64_t number, std::string reason);
  ReportEnd StopInside(std::string_view text, uint64_t number);

  LineSource& source_;
  DirectorySink& sink_;
  ReportFacts facts_;
  State state_ = State::Header;
  size_t headerDone_ = 0;
  std::string pending_;
  uint64_t pendingNumber_ = 0;
  bool havePending_ = false;
  std::string path_;              // the last directory's path
  std::vector<size_t> pathEnds_;  // length of its ancestors' paths, by depth
  size_t rootBlanks_ = 0;         // blanks the root's own path begins with
  uint64_t directories_ = 0;
};

// What was expected in place of `text`, the next header line; empty when
// it is that line.
std::string Reader::HeaderMismatch(std::string_view text) const {
  const std::string_view trimmed = TrimBlanksRight(text);
  switch (headerDone_) {
    case 0:
      if (EditionTitled(trimmed) == nullptr) return "the title line of a dirgauge or dirgauge16 report";
      break;
    case 1:
      if (!text.starts_with("--")) return "the credits line (\"-- ...\")";
      break;
    case 2:
    case 4:
      if (!trimmed.empty()) return "an empty header line";
      break;
    case 3:
      if (!text.starts_with(kBaseLabel)) return "the line \" base directory ...\"";
      break;
    case 5:
      if (trimmed != facts_.edition->columns) return "the column line \"bytes  %rel  %abs  directory\"";
      break;
    case 6:
      if (trimmed != kAbsolute) return "the column line \"absolute\"";
      break;
    case 7:
      if (text.size() != facts_.edition->ruleLength || !AllDashes(text))
        return "the rule of " + std::to_string(facts_.edition->ruleLength) + " dashes";
      break;
  }
  return {};
}

void Reader::HeaderLine(std::string_view text, uint64_t number) {
  std::string expected = HeaderMismatch(text);
  if (!expected.empty()) throw ReportError(number, std::move(expected));
  if (headerDone_ == 0) facts_.edition = EditionTitled(TrimBlanksRight(text));
  if (headerDone_ == 3) {
    std::string_view base = text.substr(kBaseLabel.size());
    if (facts_.edition->blankAfterBase && base.ends_with(' ')) base.remove_suffix(1);
    facts_.base = base;
    facts_.baseKnown = true;
  }
  if (++headerDone_ == kHeaderLines) StartBody();
}

void Reader::StartBody() {
  state_ = State::Body;
  sink_.Header(facts_);
}

void Reader::BodyLine(std::string_view text, uint64_t number) {
  if (text.size() == facts_.edition->ruleLength && AllDashes(text)) {
    if (directories_ == 0) throw ReportError(number, "the base directory's line before the closing rule");
    state_ = State::Closed;
    return;
  }
  auto fields = ParseDirectoryLine(text);
  if (!fields) throw ReportError(number, "a directory line (bytes, %rel, %abs, path) or the closing rule");
  // Totals stop at 2^63-1 and never wrap, so a negative one is not from a
  // report; an own size worked out from it would be meaningless.
  if (fields->bytes < 0) throw ReportError(number, "a total of 0 or more bytes");
  std::string_view after = fields->afterShares;
  if (facts_.edition->blankAfterPath && after.ends_with(' ')) after.remove_suffix(1);
  const size_t blanks = LeadingBlanks(after);

  DirectoryEntry entry;
  entry.bytes = fields->bytes;
  entry.rel = fields->rel;
  entry.abs = fields->abs;
  if (directories_ == 0) {
    if (blanks < 2) throw ReportError(number, "two blanks before the base directory's path");
    entry.path = after.substr(2);
    entry.name = entry.path;
    rootBlanks_ = blanks - 2;
  } else {
    if (blanks < rootBlanks_ + 4 || (blanks - rootBlanks_) % 2 != 0)
      throw ReportError(number, "an indentation of two blanks a level below the base directory");
    const size_t depth = (blanks - rootBlanks_) / 2 - 1;
    if (depth > pathEnds_.size()) throw ReportError(number, "at most one level deeper than the line before");
    entry.depth = static_cast<uint32_t>(depth);
    entry.path = after.substr(2 * (depth + 1));
    const std::string_view parent = std::string_view(path_).substr(0, pathEnds_[depth - 1]);
    if (!entry.path.starts_with(parent) || entry.path.size() < parent.size() + 2 || entry.path[parent.size()] != '\\')
      throw ReportError(number, "a path made of its parent's path, \\ and a name");
    entry.name = entry.path.substr(parent.size() + 1);
  }
  path_.assign(entry.path);
  pathEnds_.resize(entry.depth);
  pathEnds_.push_back(entry.path.size());
  ++directories_;
  sink_.Directory(entry);
}

void Reader::Line(std::string_view text, uint64_t number) {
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
  switch (headerDone_) {
    case 0: {
      bool fits = false;
      for (const EditionTexts& edition : kEditions)
        if (IsPrefixOf(piece, edition.title) || trimmed == edition.title) {
          fits = true;
          facts_.edition = &edition;
        }
      return fits;
    }
    case 1:
      return IsPrefixOf(piece, "--") || piece.starts_with("--");
    case 2:
    case 4:
      return trimmed.empty();
    case 3:
      return IsPrefixOf(piece, kBaseLabel) || piece.starts_with(kBaseLabel);
    case 5:
      return IsPrefixOf(trimmed, facts_.edition->columns);
    case 6:
      return IsPrefixOf(trimmed, kAbsolute);
    case 7:
      return AllDashes(piece) && piece.size() <= facts_.edition->ruleLength;
  }
  return false;
}

void Reader::CutPiece(std::string_view piece, uint64_t number) {
  if (CutPieceFits(piece)) return;
  if (state_ == State::Closed) throw ReportError(number, "nothing after the closing rule");
  throw ReportError(number, HeaderMismatch(WithoutCarriageReturns(piece)));
}

ReportEnd Reader::Stop(uint64_t number, std::string reason) {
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
ReportEnd Reader::StopInside(std::string_view text, uint64_t number) {
  const std::string reason = "the report is cut short in line " + std::to_string(number);
  if (CutPieceFits(text)) return Stop(number, reason);
  const std::string_view bare = WithoutCarriageReturns(text);
  const size_t message = CutRuntimeErrorAt(bare);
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
    const bool stopMessage = IsHostStopMessage(line.text);
    if (stopMessage || (!line.ended && havePending_ && IsCutHostStopMessage(WithoutCarriageReturns(line.text)))) {
      // The message began with a line end of its own: the line before it
      // is one the report stopped in, unless it was that line end alone.
      if (havePending_) CutPiece(pending_, pendingNumber_);
      return Stop(line.number, (stopMessage ? "the report stops at line " : "the report is cut short in line ") +
                                   std::to_string(line.number) + ": " + std::string(WithoutCarriageReturns(line.text)));
    }
    if (havePending_) Line(pending_, pendingNumber_);
    havePending_ = false;
    const size_t runtimeError = RuntimeErrorAt(line.text);
    if (runtimeError != std::string_view::npos) {
      CutPiece(line.text.substr(0, runtimeError), line.number);
      return Stop(line.number, "the report stops at line " + std::to_string(line.number) + ": " +
                                   std::string(line.text.substr(runtimeError)));
    }
    if (!line.ended) return StopInside(line.text, line.number);
    pending_.assign(line.text);
    pendingNumber_ = line.number;
    havePending_ = true;
  }
  if (havePending_) Line(pending_, pendingNumber_);
  if (state_ == State::Header && headerDone_ == 0)
    throw ReportError(1, "the title line of a dirgauge or dirgauge16 report");
  if (state_ != State::Closed)
    return Stop(pendingNumber_,
                "the report ends after line " + std::to_string(pendingNumber_) + " without its closing rule");
  ReportEnd end;
  end.complete = true;
  end.directories = directories_;
  return end;
}

}  // namespace

ReportEnd ReadReport(LineSource& source, DirectorySink& sink) { return Reader(source, sink).Run(); }

}  // namespace dgmap
