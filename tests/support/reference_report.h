// What the programs must write, from an independent model: the report lines
// come from a walk of the host tree in the host's own order (tree_walk.h),
// with shares from the host's extended-precision arithmetic and printf; the
// headers and rules are written out by hand. The programs' output must equal
// it byte for byte.
#pragma once

#include <cstdint>
#include <string>

namespace dirgauge::testing {

// The report lines (no header, no closing rule) for the host directory
// `host_dir`, shown as `shown_base`, on a drive of `capacity` bytes.
std::string ReferenceLines32(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity);

// The header for the base directory as typed, and the closing rule.
std::string ReferenceHeader32(const std::string& typed_base);
std::string ReferenceRule32();

// The end of the 32-bit report of a chain of `depth` empty directories named
// `name` below `root` (no capacity share, since the chain holds 0 bytes):
// its deepest line and the closing rule.
std::string ReferenceChainEnd32(const std::string& root, int depth, const std::string& name);

// The DOS edition's header for the base directory as typed, and its rule.
std::string ReferenceHeader16(const std::string& typed_base);
std::string ReferenceRule16();

// The capacity a program started in `working_directory` takes its shares
// of: the size of the file system holding that directory (not the base's),
// 0 when the host cannot tell. A run that names no working directory starts
// in the test's own, ".".
std::int64_t CapacityOf(const std::string& working_directory);

}  // namespace dirgauge::testing
