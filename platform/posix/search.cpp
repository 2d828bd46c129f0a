// The search lifecycle of the POSIX host: a search is opened at its first
// FindFirst, hands out the entries of its directory's listing that its mask
// lets through, and is released at FindClose.
#include "platform/posix/search.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/record_searches.h"
#include "platform/search_pattern.h"

namespace dirgauge {

// A search that the host fails (not one descriptor to read a directory
// with, or no memory) finds nothing, and says why as its status.
int HostPlatform::FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) {
  return KeepingFailureAsStatus([&] { return RecordSearches<HostPlatform>::First(*this, pattern, rec, attrib); });
}

int HostPlatform::FindNext(ffblk* rec) {
  return KeepingFailureAsStatus([&] { return RecordSearches<HostPlatform>::Next(*this, rec); });
}

void HostPlatform::FindClose(ffblk* rec) { RecordSearches<HostPlatform>::Close(*this, rec); }

// The containers a search fills fail with std::bad_alloc when memory runs
// out: that, too, becomes the search status.
template <typename SearchStep>
int HostPlatform::KeepingFailureAsStatus(const SearchStep& step) {
  if (search_status_ != HostStatus::kOk) return 1;
  int found = 1;
  try {
    found = step();
  } catch (const std::bad_alloc&) {
    KeepFailure(HostStatus::kOutOfMemory);
  }
  return search_status_ == HostStatus::kOk ? found : 1;
}

// The first failure of the host stays: every search finds nothing from then
// on, and the scan stops the run.
void HostPlatform::KeepFailure(HostStatus status) {
  if (search_status_ == HostStatus::kOk) search_status_ = status;
}

int HostPlatform::HandOutFirst(Search* search, ffblk* rec, unsigned attrib) {
  search->next = 0;
  search->mask = attrib;
  DropTakenChild(search);
  return NextEntry(search, rec);
}

int HostPlatform::NextEntry(Search* search, ffblk* rec) {
  Directory* directory = search->directory;
  if (directory == nullptr || !directory->readable) return 1;
  if (!search->links_counted) {
    links_.CountOnce(directory->listing);
    search->links_counted = true;
  }
  DropTakenChild(search);
  Listing& listing = directory->listing;
  while (search->next < listing.entries.size()) {
    const std::size_t index = search->next++;
    const ListedEntry& entry = listing.entries[index];
    if (!SearchShows(search->mask, entry.attrib)) continue;
    if (DirectoryReader::ScanEnters(listing, entry) && !TakeEnteredChild(search, index)) {
      if (search_status_ != HostStatus::kOk) return 1;
      continue;
    }
    search->current = search->next;
    FillRecord(rec, entry.size, entry.attrib, listing.ShownName(entry));
    return 0;
  }
  return 1;
}

void HostPlatform::Release(Search* search) {
  DropTakenChild(search);
  if (search->on_path) path_.Leave(search->directory->identity);
  if (search->directory != nullptr) read_ahead_->Release(search->directory);
  open_.Remove(search, [](Search* child) { child->text = child->WholeText(); });
  searches_.Free(search);
}

}  // namespace dirgauge
