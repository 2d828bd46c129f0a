// The command line of dirgauge-map.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dgmap {

enum class OutputKind { Page, Top, Json, Csv };

struct Options {
  std::vector<std::string> reports;  // one, or two for the growth view; "-" is standard input
  std::string output;                // empty: standard output
  OutputKind kind = OutputKind::Page;
  std::size_t top = 0;
  bool own = false;
  bool browse = false;  // full screen in the terminal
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
