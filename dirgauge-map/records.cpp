/*
 * Each directory of the tree becomes one line of output, as CSV, as JSON or as a ranked listing.
 * The first two go through ForEachWithPaths, which hands over both forms of the path. The listing
 * sorts indices instead and works out a host path only for the rows it prints.
 */
#include "dirgauge-map/records.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "dirgauge-map/host_path.h"
#include "dirgauge-map/human_units.h"
#include "dirgauge-map/not_counted.h"
#include "dirgauge-map/record_text.h"

namespace dgmap {

void WriteCsv(const DirTree& tree, TextOut& out) {
  out << "path,host_path,depth,total,own,rel,abs\r\n";
  ForEachWithPaths(tree, [&](std::size_t i, std::string_view path, std::string_view host_path) {
    // Cleaning comes before CSV quoting, so the added apostrophe is part of the field. The JSON
    // lines carry the path without this change.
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
    // The shares go out unquoted as JSON numbers; the form TakeShare accepts, such as -0.05, is
    // already a valid one.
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
  // A count beyond the number of directories would put partial_sort's middle iterator past the
  // end.
  count = std::min(count, order.size());
  // Only the first `count` places get sorted. Equal sizes fall back to the lower index, which
  // makes the order the same on every run.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                    [&](std::int32_t a, std::int32_t b) { return key(a) != key(b) ? key(a) > key(b) : a < b; });
  // The report's shares are of the totals: beside own bytes they would
  // mislead, so --own leaves them out.
  out << kNotCounted << '\n' << AlignedRight("bytes", 20) << ' ' << AlignedRight("size", 10) << ' ';
  if (!by_own) out << AlignedRight("%rel", 7) << ' ' << AlignedRight("%abs", 7) << ' ';
  out << " path\n";
  for (std::size_t rank = 0; rank < count; ++rank) {
    const auto i = static_cast<std::size_t>(order[rank]);
    out << AlignedRight(std::to_string(key(order[rank])), 20) << ' ' << AlignedRight(HumanBytes(key(order[rank])), 10)
        << ' ';
    // Six columns and the percent sign fill the seven of the title.
    if (!by_own) out << AlignedRight(tree.rel(i), 6) << "% " << AlignedRight(tree.abs(i), 6) << "% ";
    out << ' ' << Printable(HostPath(tree, i)) << '\n';
  }
}

}  // namespace dgmap
