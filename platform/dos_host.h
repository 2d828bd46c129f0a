// What the DOS edition's hosts share whatever system they run on: the disk
// geometry its capacity is told in, the DOS error codes a write can end
// with, and the status a break ends the run with.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace dirgauge::dos {

constexpr int kBreakStatus = 255;
constexpr std::uint64_t kSectorBytes = 512;

// DOS error codes a write can end with.
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kBrokenPipe = 109;
constexpr int kWriteProtected = 150;
constexpr int kGeneralFailure = 162;

// A drive of `capacity` bytes, `available` of them free, whose host
// allocates in blocks of `block` bytes, in the DOS edition's drive geometry:
// at most 65,535 clusters of at most 64 sectors of 512 bytes, a cluster no
// smaller than the host's block.
inline dfree DiskGeometry(std::uint64_t capacity, std::uint64_t available, std::uint64_t block) {
  constexpr std::uint64_t kMaxClusters = 65535;
  constexpr std::uint32_t kMaxSectorsPerCluster = 64;
  std::uint32_t sectors = 1;
  while (sectors < kMaxSectorsPerCluster &&
         (sectors * kSectorBytes < block || capacity / (sectors * kSectorBytes) > kMaxClusters)) {
    sectors *= 2;
  }
  const std::uint64_t cluster = sectors * kSectorBytes;
  dfree geometry;
  geometry.df_bsec = static_cast<std::uint32_t>(kSectorBytes);
  geometry.df_sclus = sectors;
  geometry.df_total = std::min(capacity / cluster, kMaxClusters);
  geometry.df_avail = std::min(available / cluster, kMaxClusters);
  return geometry;
}

}  // namespace dirgauge::dos
