/*
 * Remembers shared inodes across listings; insertion fails for a repeat, whose size becomes 0.
 */
#include "platform/posix/links_once.h"

namespace dirgauge {

void LinksCountedOnce::CountOnce(Listing& listing) {
  for (ListedEntry& entry : listing.entries) {
    if (entry.shared_inode && !counted_.insert(entry.identity).second) entry.size = 0;
  }
}

}  // namespace dirgauge
