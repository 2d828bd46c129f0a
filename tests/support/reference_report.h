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

// The DOS edition's report lines (no header, no closing rule) for the host
// directory `host_dir`, shown as `shown_base`, on a drive of `capacity`
// bytes: the walk of tree_walk.h, every name below the base the 8.3 name the
// independent model gives it among all the entries of its directory, and
// shares from the model of 6-byte reals (tests/support/models.h).
std::string ReferenceLines16(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity);

// The capacity the DOS edition takes its shares of when started in
// `working_directory`: that file system's size in DOS drive geometry
// (clusters of the fewest 512-byte sectors, a power of two of at least
// one host block and at most 64, that keep the drive within 65,535 clusters,
// and at most that many clusters); -1 when the host cannot tell.
std::int64_t DosCapacityOf(const std::string& working_directory);

// The absolute host directory `host_dir` as the DOS edition shows it when
// started there: "C:\" and the 8.3 name of every component, each named by
// the model among the entries of its parent as the host lists them (alone
// in its directory when the parent cannot be listed).
std::string DosPathOf(const std::string& host_dir);

// The capacity a program started in `working_directory` takes its shares
// of: the size of the file system holding that directory (not the base's),
// 0 when the host cannot tell. A run that names no working directory starts
// in the test's own, ".".
std::int64_t CapacityOf(const std::string& working_directory);

}  // namespace dirgauge::testing
