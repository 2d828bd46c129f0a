// Small pieces of naming that both host flavours use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/read_ahead/system/listing.h"

namespace dirgauge {

// Gives every entry whose host name holds a control byte a shown name of
// its own; the others show their host name.
void ShowControlBytes(Listing& listing);

// The host's working directory as an absolute host path. False when the host
// cannot give it (it was removed, or a parent is unreadable).
bool HostWorkingDirectory(std::string* path);

// The components of an absolute host path.
std::vector<std::string_view> SplitHostPath(std::string_view path);

}  // namespace dirgauge
