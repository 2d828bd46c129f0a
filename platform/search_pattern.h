// The one search every platform serves, "dir\*.*" with either separator,
// and what its attribute mask lets through.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "platform/typed_path.h"

namespace dirgauge {

// The directory a whole-directory pattern searches, as typed: with the
// separator before "*.*". False for any other pattern, which no platform
// serves.
inline bool DirectoryOfPattern(std::string_view pattern, std::string_view* typed_dir) {
  constexpr std::string_view kAllEntries = "*.*";
  if (pattern.size() <= kAllEntries.size() || !pattern.ends_with(kAllEntries)) return false;
  *typed_dir = pattern.substr(0, pattern.size() - kAllEntries.size());
  return IsSeparator(typed_dir->back());
}

// A search shows hidden, system and directory entries only when its mask
// asks for them; every other attribute is shown whatever the mask says.
inline bool SearchShows(unsigned mask, unsigned attrib) {
  return (attrib & ~mask & (FA_HIDDEN | FA_SYSTEM | FA_DIREC)) == 0;
}

}  // namespace dirgauge
