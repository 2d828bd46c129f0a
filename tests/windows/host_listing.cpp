/*
 * Runs the lister on a directory and rebuilds the tree from its flat output. A capacity line comes
 * first, then one line per entry, whose depth and position say where it belongs. A failed run or
 * an impossible depth throws.
 */
#include "tests/windows/host_listing.h"

#include <sstream>
#include <stdexcept>

#include "tests/windows/wine.h"

namespace dirgauge::testing {

namespace {

// Four hex digits make one unit, so "00610062" gives "ab"; "-" gives an empty string.
std::u16string FromHex(const std::string& hex) {
  std::u16string text;
  if (hex == "-") return text;
  for (std::size_t at = 0; at + 4 <= hex.size(); at += 4) {
    text += static_cast<char16_t>(std::stoul(hex.substr(at, 4), nullptr, 16));
  }
  return text;
}

}  // namespace

HostListing ListHostTree(const std::string& dir, const std::string& cwd) {
  const ProgramRun run = RunUnderWine(ListerExe(), {dir}, {.cwd = cwd});
  if (run.status != 0) throw std::runtime_error("lister failed on " + dir + ": " + run.err);
  std::istringstream lines(run.out);
  HostListing listing;
  std::string word;
  lines >> word >> listing.capacity >> listing.cluster;
  if (word != "capacity") throw std::runtime_error("lister: no capacity line");
  // Where the entries of each depth go: the top, then the contents of the
  // last entry one depth up.
  std::vector<std::vector<HostEntry>*> open = {&listing.entries};
  std::size_t depth = 0;
  std::string attributes, tag, name, short_name;
  while (lines >> depth >> attributes >> tag) {
    HostEntry entry;
    lines >> entry.size >> name >> short_name;
    entry.attributes = static_cast<std::uint32_t>(std::stoul(attributes, nullptr, 16));
    entry.tag = static_cast<std::uint32_t>(std::stoul(tag, nullptr, 16));
    entry.name = FromHex(name);
    entry.short_name = FromHex(short_name);
    if (depth >= open.size()) throw std::runtime_error("lister: an entry below no directory");
    // Deeper levels go before the push, which may move this level's entries and leave pointers
    // into their contents dangling. After depths 0 and 1, another entry at 0 keeps only the top
    // list.
    open.resize(depth + 1);
    open[depth]->push_back(std::move(entry));
    open.push_back(&open[depth]->back().contents);
  }
  return listing;
}

}  // namespace dirgauge::testing
