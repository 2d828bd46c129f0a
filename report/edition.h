// What an edition of the program supplies to the report core. The scan and
// the writer are written once; each edition fills in the pieces in which the
// programs differ: how a node holds its path, the share type with its
// arithmetic and format, what a node or a deeper call costs, and how output
// is written and checked.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "report/records.h"

namespace dirgauge {

// The two shares of a report line: of the parent's total, of the drive.
enum class ShareColumn { kOfParent, kOfDrive };

// An edition is an object: it holds what its run writes to and takes its
// storage from, so that two runs of one edition never share anything.
// The formatter cannot lay out the requirements of a concept yet.
// clang-format off
template <class E>
concept Edition = requires(E& edition, const typename E::PathType& path, const char* name, std::string& text,
                           std::int64_t bytes, typename E::Share share, std::int32_t blanks) {
  // The platform whose searches the scan runs.
  { edition.Host() } -> std::same_as<Platform&>;

  // The path of the child `name` of `path`: `path`, "\" and `name`.
  { edition.JoinPath(path, name) } -> std::same_as<typename E::PathType>;
  // Appends `path` as text.
  { edition.AppendPath(path, text) };

  // `part` / `whole` * 100, the division first, as the edition computes it.
  // The edition decides what a `whole` of 0 means.
  { edition.Percent(bytes, bytes) } -> std::same_as<typename E::Share>;

  // Storage for a node and a link. Never null: an edition that cannot supply
  // one stops the run.
  { edition.NewNode() } -> std::same_as<TreeTree<E>*>;
  { edition.NewLink() } -> std::same_as<NextList<E>*>;

  // Made from the edition and held by every call of the scan for its
  // lifetime; constructing it stops the run when the stack cannot take one
  // more level.
  requires std::constructible_from<typename E::CallFrame, E&>;

  // Stops the run for what the host wanted (a search's SearchStatus other
  // than kOk); never returns.
  { edition.StopForHost(HostStatus::kOutOfMemory) };

  // The items of one report line, in the order they are written.
  { edition.WriteSize(bytes) };
  { edition.WriteShare(share, ShareColumn::kOfParent) };
  { edition.WriteIndent(blanks) };
  { edition.WritePathAndLineEnd(path) };
};
// clang-format on

}  // namespace dirgauge
