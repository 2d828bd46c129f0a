// What the Windows programs must write, from an independent model: the
// host's facts come from the lister (host_listing.h); which entries count,
// which directories are entered and how names show is written out here from
// the rules of the report, without any of the programs' host code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tests/windows/host_listing.h"

namespace dirgauge::testing {

// The 32-bit edition's report lines (no header, no closing rule) for the
// tree of `listing`, shown as `shown_base`, on a drive of `capacity` bytes.
std::string ReferenceLinesWin32(const HostListing& listing, const std::string& shown_base, std::int64_t capacity);

// The DOS edition's report lines. A directory shows as the host's 8.3 name;
// where the host has none, as its long name in upper case when that is a
// valid 8.3 name, else as `made_names` says (the test chose those names, so
// it knows the aliases the 8.3 rule makes of them). Shares come from the
// model of 6-byte reals.
std::string ReferenceLinesWin16(const HostListing& listing, const std::string& shown_base, std::int64_t capacity,
                                const std::map<std::u16string, std::string>& made_names = {});

// The capacity in DOS drive geometry of the current drive of `listing`:
// clusters of the fewest 512-byte sectors (a power of two, at least one host
// cluster, at most 64) that keep the drive within 65,535 clusters, and at
// most that many clusters.
std::int64_t DosCapacity(const HostListing& listing);

}  // namespace dirgauge::testing
