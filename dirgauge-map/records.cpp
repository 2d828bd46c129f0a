#include "dirgauge-map/records.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "dirgauge-map/host_path.h"
#include "dirgauge-map/human_units.h"

namespace dgmap {
namespace {

// Control bytes never reach a terminal: a report holds none, but a file
// that only looks like one might.
std::string Printable(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return result;
}

// A path as a spreadsheet must take it: as text. A cell that begins with
// =, +, - or @ is read as a formula (one that can fetch from the network or
// run a program), so such a path gets a leading ', which spreadsheets take
// for "this is text". Control bytes become ?, as on a terminal, so no cell
// begins with a tab or a carriage return either.
std::string SpreadsheetText(std::string_view path) {
  std::string text = Printable(path);
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, 1, '\'');
  return text;
}

}  // namespace

void WriteCsv(const DirTree& tree, TextOut& out) {
  out << "path,host_path,depth,total,own,rel,abs\r\n";
  ForEachWithPaths(tree, [&](std::size_t i, std::string_view path, std::string_view host_path) {
    out.CsvField(SpreadsheetText(path));
    out << ',';
    out.CsvField(SpreadsheetText(host_path));
    out << ',' << static_cast<std::uint64_t>(tree.depth(i)) << ',' << tree.bytes(i) << ',' << tree.own(i) << ','
        << tree.rel(i) << ',' << tree.abs(i) << "\r\n";
  });
}

void WriteJsonLines(const DirTree& tree, TextOut& out) {
  ForEachWithPaths(tree, [&](std::size_t i, std::string_view path, std::string_view host_path) {
    out << "{\"path\":";
    out.JsonString(path);
    out << ",\"host_path\":";
    out.JsonString(host_path);
    out << ",\"depth\":" << static_cast<std::uint64_t>(tree.depth(i)) << ",\"total\":" << tree.bytes(i)
        << ",\"own\":" << tree.own(i) << ",\"rel\":" << tree.rel(i) << ",\"abs\":" << tree.abs(i) << "}\n";
  });
}

void WriteTop(const DirTree& tree, std::size_t count, bool by_own, TextOut& out) {
  std::vector<std::int32_t> order(tree.size());
  std::iota(order.begin(), order.end(), 0);
  const auto key = [&](std::int32_t i) {
    return by_own ? tree.own(static_cast<std::size_t>(i)) : tree.bytes(static_cast<std::size_t>(i));
  };
  count = std::min(count, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                    [&](std::int32_t a, std::int32_t b) { return key(a) != key(b) ? key(a) > key(b) : a < b; });
  for (std::size_t rank = 0; rank < count; ++rank) {
    const auto i = static_cast<std::size_t>(order[rank]);
    std::string bytes = std::to_string(key(order[rank]));
    std::string human = HumanBytes(key(order[rank]));
    out << std::string(bytes.size() < 20 ? 20 - bytes.size() : 0, ' ') << bytes << ' '
        << std::string(human.size() < 10 ? 10 - human.size() : 0, ' ') << human << ' '
        << std::string(tree.rel(i).size() < 6 ? 6 - tree.rel(i).size() : 0, ' ') << tree.rel(i) << "% "
        << std::string(tree.abs(i).size() < 6 ? 6 - tree.abs(i).size() : 0, ' ') << tree.abs(i) << "%  "
        << Printable(HostPath(tree, i)) << '\n';
  }
}

}  // namespace dgmap
