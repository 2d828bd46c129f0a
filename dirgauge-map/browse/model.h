// What the browser shows: the directories of one report, or of two as what
// changed between them. A place is a directory of the newer report (the
// only one, with one report), or a directory of the older report that the
// newer no longer has; the rows of a place are its subdirectories and its
// own files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/growth.h"

namespace dgmap::browse {

struct Place {
  std::int32_t index = 0;  // in the newer tree, or (gone) in the older
  bool gone = false;
  bool operator==(const Place&) const = default;
};

enum class RowKind : std::uint8_t { Directory, OwnFiles };

struct Row {
  Place place;  // the subdirectory, or (OwnFiles) the directory itself
  RowKind kind = RowKind::Directory;
  bool operator==(const Row&) const = default;
};

// Which bytes a row counts: those of everything below it, or of its own
// files alone.
enum class Measure { Total, Own };

enum class Change { Same, Grown, Shrunk, New, Gone };

class Model {
 public:
  // One report. The tree must not be empty and must outlive the model.
  explicit Model(const DirTree& only);
  // Two reports: what grew from `older` to `newer` (not empty).
  Model(const DirTree& older, const DirTree& newer);

  bool growth() const { return older_ != nullptr; }
  const DirTree& newer() const { return newer_; }
  const DirTree* older() const { return older_; }
  // (A gone place comes only with two reports.)
  const DirTree& TreeOf(Place place) const { return place.gone && older_ != nullptr ? *older_ : newer_; }

  Place root() const { return Place{}; }

  // The subdirectories of `place` in report order (those of the newer
  // report, then those gone from it), then its own files.
  std::vector<Row> RowsOf(Place place) const;

  // The bytes of a row in the newer report (the only one), and in the older
  // (0 where it was not there, and with one report).
  std::int64_t After(Row row, Measure measure) const;
  std::int64_t Before(Row row, Measure measure) const;
  Change ChangeOf(Row row, Measure measure) const;

  std::string_view Name(Place place) const;

  // The places from the root down to `place`, both included.
  std::vector<Place> Chain(Place place) const;

  // The directories of the older tree gone from the newer: each gone one
  // whose parent is in both, with all below it, a run in report order.
  struct GoneRun {
    std::int32_t begin;   // the gone directory, in the older tree
    std::int32_t end;     // past the last below it
    std::int32_t parent;  // its parent, in the newer tree
  };
  const std::vector<GoneRun>& GoneRuns() const { return gone_runs_; }

  // The directories of the newer (or the older) tree whose names hold a
  // `/` or `\` (the base, and names from a host that allows a `\` in
  // them) or a byte beyond ASCII, in report order: a search takes more
  // care of them.
  const std::vector<std::int32_t>& UnusualNames(bool older) const { return older ? older_unusual_ : newer_unusual_; }

  // A number that puts rows in report order: the newer's, then the older's
  // gone ones, own files last.
  std::uint64_t ReportOrder(Row row) const;

 private:
  std::int32_t OlderMatch(Place place) const;

  const DirTree* older_ = nullptr;
  const DirTree& newer_;
  Growth growth_;                   // gone sorted by the newer parent
  std::vector<GoneRun> gone_runs_;  // by where they begin
  std::vector<std::int32_t> newer_unusual_;
  std::vector<std::int32_t> older_unusual_;
};

}  // namespace dgmap::browse
