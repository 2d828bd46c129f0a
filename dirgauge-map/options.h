// The command line of dirgauge-map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dgmap {

enum class OutputKind { Page, Top, Json, Csv, Metrics };

struct Options {
  std::vector<std::string> reports;  // one, or two for the growth view; "-" is standard input
  std::string output;                // empty: standard output
  OutputKind kind = OutputKind::Page;
  std::size_t top = 0;
  bool own = false;
  std::optional<std::uint32_t> depth;  // --depth, with --metrics
  bool browse = false;                 // full screen in the terminal
  bool help = false;
  bool version = false;
};

// The options, or the reason they are not usable (for "dirgauge-map: " + it).
struct ParsedOptions {
  std::optional<Options> options;
  std::string error;
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

}  // namespace dgmap
