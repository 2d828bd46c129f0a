/*
 * Composes the whole screen as a list of lines from the view and a size, without drawing anything.
 * LayOut stacks the header, the note on what is not counted if there is height for it, the column
 * heading with its rows (or the help), and the status line. VisibleRows works out the height left
 * for rows from the same helpers, so both rest on the same count of lines for each part.
 */
#include "dirgauge-map/browse/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dirgauge-map/browse/help_screen.h"
#include "dirgauge-map/host_path.h"
#include "dirgauge-map/human_units.h"
#include "dirgauge-map/not_counted.h"

namespace dgmap::browse {
namespace {

constexpr int kSizeWidth = 10;    // "1023.9 KiB"
constexpr int kChangeWidth = 11;  // "+1023.9 KiB"
constexpr int kShareWidth = 6;    // "100.0%"
constexpr int kStateWidth = 4;    // "gone"
// Before and after take room a narrow window needs for the names.
constexpr int kBeforeFrom = 70;
constexpr int kAfterFrom = 55;
// A screen with fewer rows for the directory leaves the line on what is
// not counted out.
constexpr std::size_t kFewestRows = 3;

// An exact change, "+" before a growth as HumanChange has it.
std::string GroupedChange(std::int64_t change) {
  return change > 0 ? Joined({"+", GroupedBytes(change)}) : GroupedBytes(change);
}

// A whole of zero gives `0.0%` instead of a division by zero; 1 of 3 gives `33.3%`.
std::string ShareText(std::int64_t part, std::int64_t whole) {
  const double share = whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.1f%%", share);
  return text;
}

// Fills exactly `width` columns, blanks included, so the names after it stay aligned. The fraction
// is clamped to 0 to 1, which keeps `used` within `width` and the blank count from going negative.
std::string Bar(std::int64_t part, std::int64_t whole, int width, Charset charset) {
  const double fraction =
      whole > 0 ? std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0) : 0.0;
  std::string bar;
  int used = 0;
  if (charset == Charset::Utf8) {
    // Eighths of a column: U+2588 is a full block, U+2589 to U+258F the
    // blocks of seven eighths down to one.
    const auto eighths = static_cast<int>(std::lround(fraction * width * 8));
    for (; used < eighths / 8; ++used) bar += "\xE2\x96\x88";
    if (eighths % 8 != 0) {
      bar += "\xE2\x96";
      bar.push_back(static_cast<char>(0x88 + 8 - eighths % 8));
      ++used;
    }
  } else {
    used = static_cast<int>(std::lround(fraction * width));
    bar.assign(static_cast<std::size_t>(used), '#');
  }
  return bar + std::string(static_cast<std::size_t>(width - used), ' ');
}

// An eighth of the screen within limits: 10 columns of 80, 3 below 32, and 20 from 160 on.
int BarWidth(int columns) { return std::clamp(columns / 8, 3, 20); }

std::string Arrow(Charset charset) { return charset == Charset::Utf8 ? " \xE2\x86\x92 " : " -> "; }

Style StyleOf(Change change) {
  switch (change) {
    case Change::Grown:
      return Style::Grown;
    case Change::Shrunk:
      return Style::Shrunk;
    case Change::New:
      return Style::New;
    case Change::Gone:
      return Style::Gone;
    case Change::Same:
      break;
  }
  return Style::Plain;
}

// The texts must fit kStateWidth, as RowLine pads by the difference. Growth and shrinkage get no
// word here; their signed change and style show them.
std::string_view StateText(Change change) {
  switch (change) {
    case Change::New:
      return "new";
    case Change::Gone:
      return "gone";
    default:
      break;
  }
  return "";
}

std::string LabelText(const ReportLabel& report, Charset charset) {
  std::string text = report.name == "-" ? "standard input" : SafeText(report.name, charset);
  if (!report.complete) text += " (incomplete)";
  return text;
}

// Gives two lines for one report and three for two. FixedLines states the same numbers, so a line
// added here must be counted there too.
std::vector<Line> HeaderLines(const View& view, int columns) {
  const Model& model = view.browser->model();
  const Charset cs = view.charset;
  std::vector<Line> lines;

  std::string labels;
  for (const ReportLabel& report : view.reports) labels += (labels.empty() ? "" : Arrow(cs)) + LabelText(report, cs);
  // The labels get at most half the width and the path what is left less a gap of 2: with 80
  // columns and labels of 30, the path may take 48.
  const std::string label_text = CutEnd(labels, columns / 2, cs);
  const std::string base = SafeText(HostPath(model.newer(), 0), cs);
  LineMaker title(columns, cs);
  title.Add(CutStart(base, columns - TextWidth(label_text) - 2, cs), Style::Title).AtEnd(label_text, 0, Style::Title);
  lines.push_back(title.Take());

  const Row root{model.root(), RowKind::Directory};
  // The header sums up the whole tree by Measure::Total, whatever measure the rows are set to.
  const std::int64_t after = model.After(root, Measure::Total);
  // A base of nothing at all is more likely a mistyped or unreadable one.
  const std::string empty = BaseLooksEmpty(model.newer()) ? Joined({"  ", kBaseLooksEmpty}) : std::string();
  if (!model.growth()) {
    LineMaker total(columns, cs);
    total.Add(HumanBytes(after)).Add(Joined({"  (", GroupedBytes(after), " bytes)"})).Add(empty, Style::Note);
    lines.push_back(total.Take());
  } else {
    const std::int64_t before = model.Before(root, Measure::Total);
    const Style style = StyleOf(model.ChangeOf(root, Measure::Total));
    LineMaker human(columns, cs);
    human.Add(HumanBytes(before) + Arrow(cs) + HumanBytes(after) + "  ")
        .Add(HumanChange(after - before), style)
        .Add(empty, Style::Note);
    lines.push_back(human.Take());
    LineMaker exact(columns, cs);
    exact.Add(Joined({GroupedBytes(before), Arrow(cs), GroupedBytes(after), " bytes  "}))
        .Add(Joined({"(", GroupedChange(after - before), ")"}), style);
    lines.push_back(exact.Take());
  }
  return lines;
}

std::vector<Line> NotCountedLines(const View& view, int columns) {
  std::vector<Line> lines;
  for (const std::string& text : Wrapped(kNotCounted, columns, 2, view.charset)) {
    LineMaker line(columns, view.charset);
    line.Add(text, Style::Quiet);
    lines.push_back(line.Take());
  }
  return lines;
}

// The height of HeaderLines, known without building it.
std::size_t FixedLines(const View& view) { return view.browser->model().growth() ? 3 : 2; }

// The note gives way first on a low screen. If it wraps to 2 lines, one report needs 2 + 2 + 2 + 3
// = 9 rows to show it, and two reports need 10.
bool ShowsNotCounted(const View& view, int rows, int columns) {
  const std::size_t fixed = FixedLines(view) + 2;  // the heading and the status line
  const std::size_t wanted = NotCountedLines(view, columns).size();
  // A negative height would become a huge unsigned number, so it is raised to 0 before the cast.
  return static_cast<std::size_t>(std::max(rows, 0)) >= fixed + wanted + kFewestRows;
}

std::string SortText(const Browser& browser) {
  std::string text = Joined({"by ", SortKeyName(browser.sort_key())});
  if (browser.measure() == Measure::Own) text += ", own files";
  return text + " ";
}

// The widths and the two thresholds must mirror RowLine, or the titles drift off their columns.
// With two reports the name starts after 39 columns from a width of 70, after 28 from 55, and
// after 17 below that.
Line Heading(const View& view, int columns) {
  const Browser& browser = *view.browser;
  LineMaker line(columns, view.charset);
  if (!browser.model().growth()) {
    line.Right("Size", kSizeWidth, Style::Heading).Blank(1, Style::Heading);
    // The blanks stand over the bar and the gap on either side of it.
    line.Right("Share", kShareWidth, Style::Heading).Blank(BarWidth(columns) + 2, Style::Heading);
  } else {
    line.Right("Change", kChangeWidth, Style::Heading).Blank(1, Style::Heading);
    if (columns >= kBeforeFrom) line.Right("Before", kSizeWidth, Style::Heading).Blank(1, Style::Heading);
    if (columns >= kAfterFrom) line.Right("After", kSizeWidth, Style::Heading).Blank(1, Style::Heading);
    line.Blank(kStateWidth + 1, Style::Heading);
  }
  // The sort text is dropped when the line has no room for it.
  line.Add("Name", Style::Heading).AtEnd(SortText(browser), 1, Style::Heading);
  return line.Take(Style::Heading);
}

// The place of an own files row is the directory itself, so its name would repeat the one being
// shown; a fixed label stands in. A directory ends in the separator of the tree it comes from,
// which for a gone one is the older.
std::string RowName(const View& view, Row row) {
  const Model& model = view.browser->model();
  if (row.kind == RowKind::OwnFiles) return "(own files)";
  return SafeText(model.Name(row.place), view.charset) + HostSeparator(model.TreeOf(row.place));
}

Line RowLine(const View& view, const Level& level, std::size_t i, int columns) {
  const Browser& browser = *view.browser;
  const Model& model = browser.model();
  const Row row = level.rows[i];
  const Measure measure = browser.measure();
  const std::int64_t after = model.After(row, measure);
  const Style name_style = row.kind == RowKind::OwnFiles ? Style::Quiet : Style::Plain;
  LineMaker line(columns, view.charset);
  if (!model.growth()) {
    // The share is measured against the total of the directory shown, even when the rows count own
    // files alone: 50 own bytes in a directory of 200 give `25.0%`.
    const std::int64_t whole = model.After(Row{level.place, RowKind::Directory}, Measure::Total);
    line.Right(HumanBytes(after), kSizeWidth).Blank(1);
    line.Right(ShareText(after, whole), kShareWidth).Blank(1);
    line.Add(Bar(after, whole, BarWidth(columns), view.charset)).Blank(1);
  } else {
    const std::int64_t before = model.Before(row, measure);
    const Change change = model.ChangeOf(row, measure);
    line.Right(HumanChange(after - before), kChangeWidth, StyleOf(change)).Blank(1);
    if (columns >= kBeforeFrom) line.Right(HumanBytes(before), kSizeWidth).Blank(1);
    if (columns >= kAfterFrom) line.Right(HumanBytes(after), kSizeWidth).Blank(1);
    const std::string_view state = StateText(change);
    // State and padding take 5 columns together: `new` gets 2 blanks, `gone` 1, and no state 5.
    line.Add(state, StyleOf(change)).Blank(kStateWidth - static_cast<int>(state.size()) + 1);
  }
  // The name comes last, so on a narrow screen it is what LineMaker cuts, after the figures have
  // had their columns.
  line.Add(RowName(view, row), name_style);
  return line.Take(Style::Plain, i == level.selected);
}

std::string PlacePath(const View& view, Place place) {
  const Model& model = view.browser->model();
  std::string path = SafeText(HostPath(model.TreeOf(place), static_cast<std::size_t>(place.index)), view.charset);
  return place.gone ? path + " (gone)" : path;
}

// The keys, in as many words as there is room for beside the path.
constexpr std::string_view kKeyHints[][2] = {
    {"\xE2\x86\x91\xE2\x86\x93 move  Enter open  \xE2\x8C\xAB up  / search  s sort  o own  ? help  q quit",
     "Up/Down move  Enter open  Bksp up  / search  s sort  o own  ? help  q quit"},
    {"/ search  ? help  q quit", "/ search  ? help  q quit"},
    {"? help", "? help"},
};

// A search being typed takes the whole line. Otherwise the path stands at the left, and at the
// right either the view's note or the position with as many key hints as fit.
Line StatusLine(const View& view, int columns) {
  const Browser& browser = *view.browser;
  const Charset cs = view.charset;
  LineMaker line(columns, cs);
  if (view.prompting) {
    // Cutting at the start keeps the last characters typed and the `_` after them in sight.
    line.Add(CutStart(Joined({"/", SafeText(view.prompt, cs), "_"}), columns, cs), Style::Status);
    return line.Take(Style::Status);
  }
  const Level& level = browser.current();
  const std::string path = PlacePath(view, level.place);
  // The path keeps at least half the line, or all it needs of that.
  const int room = columns - std::min(TextWidth(path), columns / 2) - 2;
  std::string right = view.note;
  if (right.empty()) {
    right = std::to_string(level.selected + 1) + "/" + std::to_string(level.rows.size());
    // The hints run from longest to shortest and the first that fits wins. With a room of 48 and
    // `3/12`, the long ASCII one needs 4 + 2 + 74 and is passed over, while the next needs 4 + 2 +
    // 24 = 30 and is taken.
    for (const auto& hints : kKeyHints) {
      const std::string_view hint = hints[cs == Charset::Utf8 ? 0 : 1];
      if (TextWidth(right) + 2 + TextWidth(hint) <= room) {
        right = Joined({right, "  ", hint});
        break;
      }
    }
  }
  right = CutEnd(right, std::max(room, columns / 3), cs);
  // The path is cut to what the right side really took, so a short right side gives it more than
  // the half reserved above.
  const int path_room = columns - TextWidth(right) - 2;
  line.Add(CutStart(path, path_room, cs), Style::Status).AtEnd(right, 0, Style::Status);
  return line.Take(Style::Status);
}

}  // namespace

// With two reports, a note of 2 lines and 24 rows, 3 + 2 + 2 = 7 are used and 17 remain. A screen
// too low gives 0, as the unsigned subtraction would otherwise wrap.
std::size_t VisibleRows(const View& view, int rows, int columns) {
  std::size_t used = FixedLines(view) + 2;
  if (ShowsNotCounted(view, rows, columns)) used += NotCountedLines(view, columns).size();
  const auto all = static_cast<std::size_t>(std::max(rows, 0));
  return all > used ? all - used : 0;
}

std::vector<Line> LayOut(const View& view, int rows, int columns) {
  std::vector<Line> lines = HeaderLines(view, columns);
  if (ShowsNotCounted(view, rows, columns))
    for (Line& line : NotCountedLines(view, columns)) lines.push_back(std::move(line));
  const std::size_t visible = VisibleRows(view, rows, columns);
  if (view.help) {
    std::vector<Line> help = HelpLines(view, columns);
    // The help replaces the column heading as well as the rows, hence one line more than
    // `visible`.
    help.resize(std::min(help.size(), visible + 1));
    for (Line& line : help) lines.push_back(std::move(line));
  } else {
    lines.push_back(Heading(view, columns));
    const Level& level = view.browser->current();
    for (std::size_t i = level.top; i < level.rows.size() && i < level.top + visible; ++i)
      lines.push_back(RowLine(view, level, i, columns));
  }
  const auto all = static_cast<std::size_t>(std::max(rows, 0));
  // Without this return, `all - 1` below would wrap to a huge size.
  if (all == 0) return {};
  lines.resize(std::min(lines.size(), all - 1));
  // Empty lines fill a short directory, so the status line lands on the last row: 23 lines and
  // then the status for a height of 24.
  lines.resize(all - 1);
  lines.push_back(StatusLine(view, columns));
  return lines;
}

}  // namespace dgmap::browse
