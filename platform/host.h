// The host platforms: Linux seen as drive C:, one flavour for each edition.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace dirgauge {

// Long names as the host has them; failed writes report the host's errno.
// Creating it makes a file-size limit arrive as a failed write.
std::unique_ptr<Platform> NewHost32Platform();

// 8.3 names, the capacity in DOS drive geometry, and failed writes as DOS error
// codes. Creating it ignores broken pipes and file-size limits (they arrive
// as failed writes) and makes Ctrl-C end the process with status 255.
std::unique_ptr<Platform> NewHost16Platform();

}  // namespace dirgauge
