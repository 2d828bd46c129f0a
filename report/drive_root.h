// The one cut both programs make to a base directory: a drive root such as
// C:\ is scanned as C:, so that the paths built below it read C:\DOS
// rather than C:\\DOS. Nothing else is cut.
#pragma once

#include <string>

#include "platform/typed_path.h"

namespace dirgauge {

inline std::string WithoutRootSeparator(std::string base) {
  const bool drive_root =
      base.size() == 3 && IsDriveLetter(base[0]) && base[1] == ':' && IsSeparator(base[2]);
  if (drive_root) base.resize(2);
  return base;
}

}  // namespace dirgauge
