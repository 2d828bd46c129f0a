// The one cut both programs make to a base directory: a drive root such as
// C:\ is scanned as C:, so that the paths built below it read C:\DOS
// rather than C:\\DOS. Nothing else is cut.
#pragma once

#include <string_view>

#include "platform/typed_path.h"

namespace dirgauge {

inline std::string_view WithoutRootSeparator(std::string_view base) {
  const bool drive_root = base.size() == 3 && IsDriveLetter(base[0]) && base[1] == ':' && IsSeparator(base[2]);
  return drive_root ? base.substr(0, 2) : base;
}

}  // namespace dirgauge
