// The portable reader, for every POSIX host: names from readdir on a
// duplicate of the directory's descriptor, and one fstatat per
// non-directory. The directory stream's d_type saves the call for
// directories where the host has it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h>
#endif

#include <cerrno>

#include "platform/posix/read_ahead/system/device_number.h"
#include "platform/posix/read_ahead/system/dir_entries.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/host_status.h"

namespace dirgauge {

namespace {

bool StreamSaysDirectory([[maybe_unused]] const dirent& entry) {
#ifdef DT_DIR
  return entry.d_type == DT_DIR;
#else
  return false;
#endif
}

}  // namespace

namespace {

// The entries of `stream`, the directory `fd`, from its start. False when the
// host failed to give them all.
bool ListStream(DIR* stream, int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                std::vector<std::uint32_t>& to_stat, ListedIdentity& identity) {
  listing.entries.clear();
  listing.names.clear();
  to_stat.clear();
  rewinddir(stream);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) return errno == 0;
    if (!identity.Meet(entry->d_name, static_cast<std::uint64_t>(entry->d_ino))) continue;
    AddEntry(fd, entry->d_name, static_cast<std::uint64_t>(entry->d_ino), StreamSaysDirectory(*entry), mounts,
             ancestors, listing, to_stat);
  }
}

}  // namespace

ReadOutcome ListEntries(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                        std::vector<char>& /*buffer*/, std::vector<std::uint32_t>& to_stat) {
  // The stream takes over the descriptor it is given; `fd` stays the
  // caller's, so it gets a duplicate, rewound for a fresh read.
  // Without a descriptor or memory for it, the directory is not
  // unreadable: the host failed the run.
  listing.entries.clear();
  listing.names.clear();
  to_stat.clear();
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {false, StatusOfError(errno)};
  DIR* stream = fdopendir(copy);
  if (stream == nullptr) {
    const int error = errno;
    close(copy);
    return {false, StatusOfError(error)};
  }
  ListedIdentity identity(fd, mounts, listing);
  bool complete = ListStream(stream, fd, mounts, ancestors, listing, to_stat, identity);
  if (!identity.Confirm()) complete = ListStream(stream, fd, mounts, ancestors, listing, to_stat, identity);
  closedir(stream);
  return {complete || !listing.entries.empty()};
}

bool IdentifyEntry(int fd, const char* name, FileIdentity* identity) {
  struct stat info {};
  if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

void StatEntry(int fd, const char* name, ListedEntry& entry) {
  struct stat info {};
  if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  entry.unseen = false;
  entry.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  if (S_ISDIR(info.st_mode)) {
    entry.found_directory = true;
    return;
  }
  entry.size = static_cast<std::int64_t>(info.st_size);
  entry.attrib = FileAttributes(name, static_cast<unsigned>(info.st_mode));
  entry.shared_inode = info.st_nlink > 1;
}

std::uint64_t DeviceNumber(unsigned major_number, unsigned minor_number) {
  return static_cast<std::uint64_t>(makedev(major_number, minor_number));
}

}  // namespace dirgauge
