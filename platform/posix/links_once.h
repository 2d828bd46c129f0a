// Hard links: a file with several links counts once per run, at the first
// link the scan meets.
#pragma once

#include <unordered_set>

#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/listing.h"

namespace dirgauge {

class LinksCountedOnce {
 public:
  // Gives a size of 0 to every entry of `listing` with several links whose
  // file an earlier listing (or this one) counted already.
  void CountOnce(Listing& listing);

 private:
  std::unordered_set<FileIdentity, FileIdentityHash> counted_;
};

}  // namespace dirgauge
