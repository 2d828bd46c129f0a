#include "platform/posix/read_ahead/directory_reader.h"

#include <fcntl.h>
#include <unistd.h>

namespace dirgauge {

DirectoryReader::DirectoryReader(const MountTable& mounts, const EntryNaming& naming)
    : mounts_(mounts), naming_(naming) {
  if (const int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    Identify(root, &host_root_);
    close(root);
  }
}

// The directory's own identity, not only the one its parent's listing gave:
// the name may lead elsewhere by now, and the scan's path is checked against
// what was really opened. The listing settles it (SettleIdentity).
ReadOutcome DirectoryReader::List(int fd, Listing& listing, const Identities& ancestors, std::vector<char>& buffer,
                                  std::vector<std::uint32_t>& to_stat) const {
  const ReadOutcome listed = ListEntries(fd, mounts_, ancestors, listing, buffer, to_stat);
  listing.is_host_root = listing.identity == host_root_;
  return listed;
}

void DirectoryReader::Finish(int fd, Listing& listing, const Identities& ancestors,
                             const std::vector<std::uint32_t>& to_stat) const {
  FinishEntries(fd, mounts_, ancestors, listing, to_stat);
  naming_.NameEntries(listing);
}

bool DirectoryReader::ReadNamed(int dir_fd, Listing& listing, std::vector<char>& buffer) const {
  const Opened opened = OpenForListing(dir_fd, ".");
  if (!opened.IsOpen()) return false;
  bool read = Identify(opened.fd, &listing.identity);
  listing.is_host_root = listing.identity == host_root_;
  read = read && ReadListing(opened.fd, mounts_, {}, listing, buffer).read;
  close(opened.fd);
  if (read) naming_.NameEntries(listing);
  return read;
}

}  // namespace dirgauge
