// Opening the directory a new search reads: a child of an open search
// through that search (most often read ahead already), anything else as a
// typed path; and taking the children the scan will enter.
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/search.h"

namespace dirgauge {

// A child of an open search, the entry that search has just handed out, is
// opened through that search (most often it has been read ahead already)
// and never looked up from the root; anything else is read as typed.
HostPlatform::Search* HostPlatform::Open(Search* parent, std::string_view dir, std::string_view typed_dir) {
  Search* search = searches_.Make();
  if (parent != nullptr) {
    const Listing& listing = parent->directory->listing;
    const std::size_t index = parent->current - 1;
    const ListedEntry& entry = listing.entries[index];
    search->parent = parent;
    search->entry = index;
    search->text = listing.ShownName(entry);
    search->length = parent->length + 1 + search->text.size();
    ++parent->open_children;
    if (parent->taken != nullptr && parent->taken_index == index) {
      search->directory = std::exchange(parent->taken, nullptr);
    } else {
      const ReadAhead::Taken taken = read_ahead_->TakeChild(parent->directory, index);
      KeepFailure(taken.status);
      search->directory = taken.directory;
    }
    if (search->directory == nullptr && search_status_ == HostStatus::kOk) {
      search->directory = OpenUnforeseenChild(parent, entry);
    }
  } else {
    search->text = dir;
    search->length = dir.size();
    search->directory = OpenTyped(typed_dir);
  }
  open_.Add(search, dir);
  EnterPath(search);
  return search;
}

// A directory already open in a search is not entered again (see
// PathGuard). Such a search finds nothing, as one of a directory that
// cannot be read.
void HostPlatform::EnterPath(Search* search) {
  Directory* directory = search->directory;
  if (directory == nullptr || !directory->readable) return;
  if (!path_.Enter(directory->identity)) {
    read_ahead_->Release(directory);
    search->directory = nullptr;
    return;
  }
  search->on_path = true;
}

// A subdirectory the scan enters although reading ahead did not expect it
// to: opened through its parent all the same.
Directory* HostPlatform::OpenUnforeseenChild(Search* parent, const ListedEntry& entry) {
  const Opened parent_fd = read_ahead_->DescriptorOf(parent->directory);
  KeepFailure(parent_fd.Status());
  if (!parent_fd.IsOpen()) return nullptr;
  return TakeOpened(OpenSubdirectory(parent_fd.fd, parent->directory->listing.HostName(entry).data()));
}

// `typed_dir` ends in its separator, so that "C:\" is the root: the base
// "C:" is searched as "C:\*.*".
Directory* HostPlatform::OpenTyped(std::string_view typed_dir) { return TakeOpened(typed_paths_.Open(typed_dir)); }

// The directory `opened` leads to, as a base of the read-ahead; null when it
// could not be opened, and a failure of the host kept as the search status.
Directory* HostPlatform::TakeOpened(const Opened& opened) {
  KeepFailure(opened.Status());
  if (!opened.IsOpen()) return nullptr;
  FileIdentity identity;
  if (!Identify(opened.fd, &identity)) {
    close(opened.fd);
    return nullptr;
  }
  const ReadAhead::Taken taken = read_ahead_->TakeBase(opened.fd, identity);
  KeepFailure(taken.status);
  return taken.directory;
}

// The scan enters a plain directory as soon as its search hands it out, so
// it is taken now rather than at its own search: its device, known once it
// is open, tells a kernel file system mounted there since the mount table
// was read, and such a directory is never handed out, as if the table had
// known it from the start.
bool HostPlatform::TakeEnteredChild(Search* search, std::size_t index) {
  Directory* parent = search->directory;
  const ReadAhead::Taken taken = read_ahead_->TakeChild(parent, index);
  KeepFailure(taken.status);
  Directory* child = taken.directory;
  if (child == nullptr) return taken.status == HostStatus::kOk;  // opened at its search, as one not read ahead
  ListedEntry& entry = parent->listing.entries[index];
  if (child->readable && child->identity.dev != parent->identity.dev &&
      late_mounts_.IsNewPseudoRoot(mounts_, parent->identity, parent->listing.HostName(entry), child->identity.dev)) {
    read_ahead_->Release(child);
    entry.attrib |= FA_SYSTEM;
    return (search->mask & FA_SYSTEM) != 0;
  }
  search->taken = child;
  search->taken_index = index;
  return true;
}

// A subdirectory taken for the scan that the scan did not enter.
void HostPlatform::DropTakenChild(Search* search) {
  if (search->taken != nullptr) read_ahead_->Release(std::exchange(search->taken, nullptr));
}

}  // namespace dirgauge
