// The readers' question about a directory met in a listing: is it the one
// being read, or one above it (a loop back up the path)?
#pragma once

#include <cstdint>
#include <functional>

namespace dirgauge {

// Tells whether (dev, ino) is the directory being read or one above it.
using IsOwnAncestor = std::function<bool(std::uint64_t dev, std::uint64_t ino)>;

}  // namespace dirgauge
