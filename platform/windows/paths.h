// Paths on a Windows host: what a typed directory names, in the form the
// host takes without its MAX_PATH limit, and the working directory split
// into its root and components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/typed_path.h"

namespace dirgauge {

// The directory `typed` (ending in a separator) as a full host path in
// extended-length form ("\\?\C:\dir\", "\\?\UNC\server\share\dir\"), ending
// in a backslash; relative forms, "..", "/" and drive-relative paths are
// read as the host reads them. Empty when the host cannot make it full.
std::wstring FullHostDirectory(const std::wstring& typed);

// `full` in extended-length form, so that the host takes it however long it
// is and leaves its names exactly as they are.
std::wstring ExtendedLength(const std::wstring& full);

// The host's working directory, without an extended-length prefix. False
// when the host cannot tell.
bool WorkingDirectory(std::wstring* path);

// A path split the way a report shows it: the root ("C:" with the letter in
// upper case, or "\\server\share") and the components below it.
struct SplitPath {
  std::wstring root;
  std::vector<std::wstring> components;
};
SplitPath SplitWorkingDirectory(const std::wstring& path);

}  // namespace dirgauge
