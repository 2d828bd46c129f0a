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

template <class E>
concept Edition = requires(const typename E::PathType& path, const char* name, std::string& text,
                           std::int64_t bytes, typename E::Share share) {
  // The platform whose searches the scan runs.
  { E::Host() } -> std::same_as<Platform&>;

  // The path of the child `name` of `path`: `path`, "\" and `name`.
  { E::JoinPath(path, name) } -> std::same_as<typename E::PathType>;
  // Appends `path` as text.
  { E::AppendPath(path, text) };

  // `part` / `whole` * 100, the division first, as the edition computes it.
  // The edition decides what a `whole` of 0 means.
  { E::Percent(bytes, bytes) } -> std::same_as<typename E::Share>;

  // Storage for a node and a link. Never null: an edition that cannot supply
  // one stops the run.
  { E::NewNode() } -> std::same_as<TreeTree<E>*>;
  { E::NewLink() } -> std::same_as<NextList<E>*>;

  // Held by every call of the scan for its lifetime; constructing it stops
  // the run when the stack cannot take one more level.
  typename E::CallFrame;

  // The items of one report line, in the order they are written.
  { E::WriteSize(bytes) };
  { E::WriteShare(share, ShareColumn::kOfParent) };
  { E::WriteIndentBlank() };
  { E::WritePathAndLineEnd(path) };
};

}  // namespace dirgauge
