#include "platform/posix/read_ahead/system/dir_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/posix/read_ahead/system/dir_entries.h"
#include "platform/posix/read_ahead/system/large_files.h"

namespace dirgauge {

namespace {

std::uint8_t HiddenBit(const char* name) { return name[0] == '.' ? FA_HIDDEN : 0; }

// A directory that is the root of a kernel pseudo file system, or that leads
// back to a directory above it, is marked as a system directory: the scan
// passes over it.
std::uint8_t DirectoryAttributes(int fd, const char* name, const MountTable& mounts, const Identities& ancestors,
                                 const Listing& listing, ListedEntry& entry) {
  std::uint8_t attrib = FA_DIREC | HiddenBit(name);
  if (!mounts.HasMountsIn(listing.identity)) return attrib;
  const MountTable::MountPoint* mount = mounts.Find(listing.identity, name);
  if (mount == nullptr) return attrib;
  IdentifyEntry(fd, name, &entry.identity);
  // What the directory is decides, not where the table says something was
  // mounted: a file system mounted over that place, or a bind of a tree
  // whose mounts stayed behind, shows a plain directory there.
  const std::uint64_t dev = entry.identity.dev;
  const bool pseudo_root = mount->pseudo && dev == mount->dev && dev != listing.identity.dev;
  if (pseudo_root || IsAmong(entry.identity, ancestors)) attrib |= FA_SYSTEM;
  return attrib;
}

}  // namespace

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

ListedIdentity::ListedIdentity(int fd, const MountTable& mounts, Listing& listing) : fd_(fd), listing_(listing) {
  if (mounts.KeepsOneDevice(listing.identity.dev)) return;
  Identify(fd, &listing.identity);
  asked_ = true;
}

bool ListedIdentity::Confirm() {
  if (asked_ || (dot_seen_ && dot_ino_ == listing_.identity.ino)) return true;
  asked_ = true;
  const FileIdentity listed = listing_.identity;
  Identify(fd_, &listing_.identity);
  return listing_.identity == listed;
}

std::uint8_t FileAttributes(const char* name, unsigned mode) {
  if (!S_ISREG(mode)) return FA_SYSTEM | HiddenBit(name);
  const std::uint8_t read_only = (mode & S_IWUSR) == 0 ? FA_RDONLY : 0;
  return FA_ARCH | read_only | HiddenBit(name);
}

void AddEntry(int fd, const char* name, std::uint64_t ino, bool is_directory, const MountTable& mounts,
              const Identities& ancestors, Listing& listing, std::vector<std::uint32_t>& to_stat) {
  ListedEntry entry;
  entry.identity = {listing.identity.dev, ino};
  const std::size_t length = std::strlen(name);
  entry.name = listing.AddName({name, length});
  entry.shown = entry.name;
  entry.name_length = static_cast<std::uint8_t>(length);
  entry.shown_length = entry.name_length;
  if (is_directory) {
    entry.attrib = DirectoryAttributes(fd, name, mounts, ancestors, listing, entry);
  } else {
    entry.unseen = true;
    to_stat.push_back(static_cast<std::uint32_t>(listing.entries.size()));
  }
  listing.entries.push_back(entry);
}

void StatEntries(int fd, Listing& listing, const std::uint32_t* begin, const std::uint32_t* end) {
  for (const std::uint32_t* index = begin; index != end; ++index) {
    ListedEntry& entry = listing.entries[*index];
    StatEntry(fd, listing.names.data() + entry.name, entry);
  }
}

void FinishEntries(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                   const std::vector<std::uint32_t>& to_stat) {
  bool any_unseen = false;
  for (std::uint32_t index : to_stat) {
    ListedEntry& entry = listing.entries[index];
    any_unseen = any_unseen || entry.unseen;
    if (entry.found_directory) {
      entry.attrib = DirectoryAttributes(fd, listing.names.data() + entry.name, mounts, ancestors, listing, entry);
    }
  }
  if (any_unseen) std::erase_if(listing.entries, [](const ListedEntry& entry) { return entry.unseen; });
}

ReadOutcome ReadListing(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                        std::vector<char>& buffer) {
  std::vector<std::uint32_t> to_stat;
  const ReadOutcome listed = ListEntries(fd, mounts, ancestors, listing, buffer, to_stat);
  if (!listed.read) return listed;
  StatEntries(fd, listing, to_stat.data(), to_stat.data() + to_stat.size());
  FinishEntries(fd, mounts, ancestors, listing, to_stat);
  return listed;
}

bool Identify(int fd, FileIdentity* identity) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

Opened OpenSubdirectory(int parent_fd, const char* name) {
  return OpenOutcome(openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

Opened OpenPassage(int dir_fd, const char* name) {
#ifdef O_PATH
  return OpenOutcome(openat(dir_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
#else
  return OpenOutcome(openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
#endif
}

Opened OpenForListing(int dir_fd, const char* name) {
  return OpenOutcome(openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

Opened OpenAgain(int dir_fd) { return OpenOutcome(openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

}  // namespace dirgauge
