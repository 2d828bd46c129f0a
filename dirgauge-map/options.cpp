/*
 * Turns the arguments into Options in two steps. The loop takes them from left to right and
 * refuses what is wrong by itself: an unknown option, a missing or malformed value, a second
 * output kind. The checks after it judge combinations, which can be known only when all arguments
 * are read, so options and reports may come in any order. The first problem found ends the parsing
 * with its message.
 */
#include "dirgauge-map/options.h"

#include <algorithm>
#include <charconv>

namespace dgmap {
namespace {

ParsedOptions Fail(std::string error) { return ParsedOptions{std::nullopt, std::move(error)}; }

bool SetKind(Options& options, OutputKind kind) {
  // Page stands for "none chosen yet", so the first choice always passes. Repeating the same kind
  // is allowed: after --top 5 --top 10 the count is 10.
  if (options.kind != OutputKind::Page && options.kind != kind) return false;
  options.kind = kind;
  return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is a report, not an option, and after "--" everything is, so a file named
    // "--json" can still be given.
    if (only_files || argument == "-" || !argument.starts_with("-")) {
      options.reports.push_back(argument);
    } else if (argument == "--") {
      only_files = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Fail(argument + " needs a file name");
      // Taken as it stands, whatever it begins with, so "-o -" names standard output.
      options.output = arguments[++i];
    } else if (argument == "--top") {
      if (i + 1 == arguments.size()) return Fail("--top needs a number");
      const std::string& number = arguments[++i];
      std::size_t count = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
      // The whole argument has to be the number: "12x" stops at the x, and an empty, signed or too
      // large one sets the error.
      if (error != std::errc{} || end != number.data() + number.size() || count == 0)
        return Fail("--top needs a whole number of at least 1, not '" + number + "'");
      if (!SetKind(options, OutputKind::Top)) return Fail("choose one of --top, --json and --csv");
      options.top = count;
    } else if (argument == "--browse") {
      options.browse = true;
    } else if (argument == "--own") {
      options.own = true;
    } else if (argument == "--json") {
      if (!SetKind(options, OutputKind::Json)) return Fail("choose one of --top, --json and --csv");
    } else if (argument == "--csv") {
      if (!SetKind(options, OutputKind::Csv)) return Fail("choose one of --top, --json and --csv");
    } else if (argument == "--metrics") {
      if (!SetKind(options, OutputKind::Metrics)) return Fail("--metrics goes alone, without --top, --json or --csv");
    } else if (argument == "--depth") {
      if (i + 1 == arguments.size()) return Fail("--depth needs a number");
      const std::string& number = arguments[++i];
      std::uint32_t levels = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), levels);
      if (error != std::errc{} || end != number.data() + number.size())
        return Fail("--depth needs a whole number of levels (0 for the base alone), not '" + number + "'");
      // Zero is a valid depth, so "not given" is told by the empty optional, not by 0.
      options.depth = levels;
    } else {
      return Fail("unknown option '" + argument + "' (see dirgauge-map --help)");
    }
  }
  // Before the checks on reports, so that --help works alone; an unknown option beside it has
  // already failed in the loop.
  if (options.help || options.version) return ParsedOptions{options, {}};
  if (options.reports.empty()) return Fail("name a report (a file, or - for standard input); see dirgauge-map --help");
  if (options.kind == OutputKind::Metrics && options.reports.size() != 1) return Fail("--metrics takes one report");
  if (std::count(options.reports.begin(), options.reports.end(), "-") > 1)
    return Fail("only one report can come from standard input");
  if (options.own && options.kind != OutputKind::Top) return Fail("--own goes with --top N");
  if (options.own && options.reports.size() > 1) return Fail("--own goes with --top N of one report");
  if (options.depth && options.kind != OutputKind::Metrics) return Fail("--depth goes with --metrics");
  if (options.browse && options.reports.size() > 2) return Fail("--browse takes one report, or two: OLD NEW");
  // Any output kind other than the default clashes with the full screen, --metrics included.
  if (options.browse && (options.kind != OutputKind::Page || !options.output.empty()))
    return Fail("--browse shows the reports on the terminal: leave out -o, --top, --json and --csv");
  return ParsedOptions{options, {}};
}

}  // namespace dgmap
