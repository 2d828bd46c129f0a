// The POSIX host's construction, and the reading of directories that the
// read-ahead asks of it on the scan's thread or a worker's.
#include "platform/posix/host_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <utility>

#include "platform/posix/read_ahead/system/address_room.h"
#include "platform/posix/read_ahead/system/dir_reader.h"

namespace dirgauge {

HostPlatform::HostPlatform() {
  if (int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    Identify(root, &root_);
    close(root);
  }
}

// The mount table and the read-ahead take memory, which a starved host may
// refuse: that is the driver's stop, not a failure to construct.
HostStatus HostPlatform::Prepare() {
  try {
    PrepareReadAhead();
  } catch (const std::bad_alloc&) {
    read_ahead_.reset();
    return HostStatus::kOutOfMemory;
  }
  return HostStatus::kOk;
}

void HostPlatform::PrepareReadAhead() {
  if (read_ahead_ != nullptr) return;
  // Before the workers start: see ShareOneHeap.
  if (AddressSpaceLimited()) ShareOneHeap();
  mounts_ = MountTable::FromHost();
  ReadAhead::Reader reader;
  reader.list = [this](int fd, Directory& dir, const Identities& ancestors, std::vector<char>& buffer,
                       ReadAhead::Indexes& to_stat) { return ListDirectory(fd, dir, ancestors, buffer, to_stat); };
  reader.finish = [this](int fd, Directory& dir, const Identities& ancestors, const ReadAhead::Indexes& to_stat) {
    FinishDirectory(fd, dir, ancestors, to_stat);
  };
  read_ahead_ = std::make_unique<ReadAhead>(
      std::move(reader), WillEnter, [this](const FileIdentity& directory) { return mounts_.HasMountsIn(directory); });
}

HostPlatform::~HostPlatform() { StopReadingAhead(); }

void HostPlatform::StopReadingAhead() {
  while (!open_.empty()) Release(open_.back());
  read_ahead_.reset();
}

bool HostPlatform::ReadNamed(int dir_fd, Listing& listing) {
  const int fd = OpenForListing(dir_fd, ".");
  if (fd < 0) return false;
  bool read = Identify(fd, &listing.identity);
  listing.is_host_root = listing.identity == root_;
  read = read && ReadListing(fd, mounts_, {}, listing, buffer_);
  close(fd);
  if (read) NameEntries(listing);
  return read;
}

// Both steps run on the scan's thread or on a worker's.
bool HostPlatform::ListDirectory(int fd, Directory& dir, const Identities& ancestors, std::vector<char>& buffer,
                                 ReadAhead::Indexes& to_stat) {
  // The directory's own identity, not the one its parent's listing gave:
  // the name may lead elsewhere by now, and the scan's path is checked
  // against what was really opened.
  Identify(fd, &dir.identity);
  Listing& listing = dir.listing;
  listing.identity = dir.identity;
  listing.is_host_root = listing.identity == root_;
  return ListEntries(fd, mounts_, ancestors, listing, buffer, to_stat);
}

void HostPlatform::FinishDirectory(int fd, Directory& dir, const Identities& ancestors,
                                   const ReadAhead::Indexes& to_stat) {
  FinishEntries(fd, mounts_, ancestors, dir.listing, to_stat);
  NameEntries(dir.listing);
}

}  // namespace dirgauge
