// The Linux reader: names straight from getdents64 into a large buffer, and
// one statx per non-directory with the smallest mask.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/read_ahead/system/device_number.h"
#include "platform/posix/read_ahead/system/dir_entries.h"
#include "platform/posix/read_ahead/system/dir_reader.h"

namespace dirgauge {

namespace {

constexpr std::size_t kDirectoryBuffer = std::size_t{64} * 1024;
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_NLINK | STATX_INO;

struct KernelDirent {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

}  // namespace

namespace {

// The entries of `fd`'s stream from where it stands to its end.
ReadOutcome ListStream(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                       std::vector<char>& buffer, std::vector<std::uint32_t>& to_stat, ListedIdentity& identity) {
  listing.entries.clear();
  listing.names.clear();
  to_stat.clear();
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {!listing.entries.empty()};
    if (got == 0) return {true};
    for (long offset = 0; offset < got;) {
      const auto* dirent = reinterpret_cast<const KernelDirent*>(buffer.data() + offset);
      offset += dirent->d_reclen;
      if (!identity.Meet(dirent->d_name, dirent->d_ino)) continue;
      AddEntry(fd, dirent->d_name, dirent->d_ino, dirent->d_type == DT_DIR, mounts, ancestors, listing, to_stat);
    }
  }
}

}  // namespace

ReadOutcome ListEntries(int fd, const MountTable& mounts, const Identities& ancestors, Listing& listing,
                        std::vector<char>& buffer, std::vector<std::uint32_t>& to_stat) {
  if (buffer.size() < kDirectoryBuffer) buffer.resize(kDirectoryBuffer);
  ListedIdentity identity(fd, mounts, listing);
  ReadOutcome listed = ListStream(fd, mounts, ancestors, listing, buffer, to_stat, identity);
  if (!identity.Confirm() && lseek(fd, 0, SEEK_SET) == 0) {
    listed = ListStream(fd, mounts, ancestors, listing, buffer, to_stat, identity);
  }
  return listed;
}

bool IdentifyEntry(int fd, const char* name, FileIdentity* identity) {
  struct statx info {};
  if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO, &info) != 0) return false;
  *identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
  return true;
}

void StatEntry(int fd, const char* name, ListedEntry& entry) {
  struct statx info {};
  if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, kStatMask, &info) != 0) return;
  entry.unseen = false;
  entry.identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
  if (S_ISDIR(info.stx_mode)) {
    entry.found_directory = true;
    return;
  }
  entry.size = static_cast<std::int64_t>(info.stx_size);
  entry.attrib = FileAttributes(name, info.stx_mode);
  entry.shared_inode = info.stx_nlink > 1;
}

std::uint64_t DeviceNumber(unsigned major_number, unsigned minor_number) { return makedev(major_number, minor_number); }

}  // namespace dirgauge
