/*
 * Puts a directory's rows in the chosen order and steps through the orders on offer. Each
 * comparison falls back on the report order when its own key ties, so the result does not depend
 * on how the rows stood before, although std::sort itself promises nothing about equal rows.
 */
#include "dirgauge-map/browse/sorting.h"

#include <algorithm>
#include <cstdint>

namespace dgmap::browse {
namespace {

// Bytes from 0x80 up stay as they are, so letters outside ASCII match only in the same case and
// come after all of ASCII.
unsigned char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// -1, 0 or 1: ASCII case aside first, then byte for byte.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (Folded(a[i]) != Folded(b[i])) return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
  // Where one name begins the other, the shorter comes first: "log" before "logs". Names equal but
  // for case are settled by their bytes, so "Bin" comes before "bin".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

// The magnitude of a change, which fits: both sides are 0 or more.
std::uint64_t ChangeSize(std::int64_t before, std::int64_t after) {
  return after >= before ? static_cast<std::uint64_t>(after - before) : static_cast<std::uint64_t>(before - after);
}

// A row with what it is sorted by, worked out once.
struct Keyed {
  std::uint64_t magnitude;
  std::uint64_t order;
  Row row;
};

}  // namespace

// With two reports the round is size, name, change, size; with one it skips change.
SortKey NextSortKey(SortKey key, bool growth) {
  switch (key) {
    case SortKey::Size:
      return SortKey::Name;
    case SortKey::Name:
      return growth ? SortKey::Change : SortKey::Size;
    case SortKey::Change:
      break;
  }
  return SortKey::Size;
}

std::string_view SortKeyName(SortKey key) {
  switch (key) {
    case SortKey::Size:
      return "size";
    case SortKey::Name:
      return "name";
    case SortKey::Change:
      break;
  }
  return "change";
}

void SortRows(const Model& model, Measure measure, SortKey key, std::vector<Row>& rows) {
  if (key == SortKey::Name) {
    const auto own_first_then_name = [&](const Row& a, const Row& b) {
      if (a.kind != b.kind) return a.kind == RowKind::OwnFiles;
      const int names = CompareNames(model.Name(a.place), model.Name(b.place));
      return names != 0 ? names < 0 : model.ReportOrder(a) < model.ReportOrder(b);
    };
    std::sort(rows.begin(), rows.end(), own_first_then_name);
    return;
  }
  // The figures are fetched once for each row here, not again in every comparison. By change, a
  // row going from 500 to 100 (400) comes before one going from 0 to 300.
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (const Row& row : rows) {
    const std::int64_t after = model.After(row, measure);
    const std::uint64_t magnitude =
        key == SortKey::Size ? static_cast<std::uint64_t>(after) : ChangeSize(model.Before(row, measure), after);
    keyed.push_back({magnitude, model.ReportOrder(row), row});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : a.order < b.order;
  });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

}  // namespace dgmap::browse
