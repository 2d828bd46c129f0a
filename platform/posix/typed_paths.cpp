#include "platform/posix/typed_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/typed_path.h"

namespace dirgauge {

namespace {

// The typed components joined the host's way.
std::string HostPathOf(std::string_view rest, bool from_root) {
  std::string host = from_root ? "/" : "";
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > start) {
      if (!host.empty() && host.back() != '/') host += '/';
      host.append(rest.substr(start, end - start));
    }
    start = end + 1;
  }
  return host.empty() ? "." : host;
}

}  // namespace

// Relative to the working directory unless it starts with a separator. The
// host resolves it as it stands first, so that directories one may pass
// through but not list are no obstacle; only when a component does not
// exist as typed is it looked up the edition's way, one component at a
// time.
Opened TypedPaths::Open(std::string_view dir) {
  std::string_view rest = dir;
  bool from_root = false;
  if (!WithinShownDirectory(dir, current_shown_, &rest)) {
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
      if (rest[0] != 'C' && rest[0] != 'c') return {};
      rest.remove_prefix(2);
    }
    from_root = !rest.empty() && IsSeparator(rest.front());
  }
  const Opened opened = OpenForListing(AT_FDCWD, HostPathOf(rest, from_root).c_str());
  if (opened.IsOpen() || !(opened.NoSuchEntry() || opened.NameTooLong())) return opened;
  return OpenByComponents(rest, from_root);
}

namespace {

// Opens through `open_at` below the directory `dir_fd` and closes `dir_fd`.
// With no descriptor to spare for the new one, the working directory takes
// the place of `dir_fd` while it is closed.
template <typename OpenAt>
Opened OpenBelowAndClose(int dir_fd, const OpenAt& open_at) {
  Opened opened = open_at(dir_fd);
  const bool through_working_directory = opened.OutOfDescriptors() && fchdir(dir_fd) == 0;
  close(dir_fd);
  if (through_working_directory) opened = open_at(AT_FDCWD);
  return opened;
}

}  // namespace

Opened TypedPaths::OpenByComponents(std::string_view rest, bool from_root) {
  Opened opened = OpenPassage(AT_FDCWD, from_root ? "/" : ".");
  while (opened.IsOpen()) {
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string component(rest.substr(0, end));
    opened = OpenBelowAndClose(opened.fd, [&](int dir_fd) { return OpenComponent(dir_fd, component); });
    rest.remove_prefix(end);
  }
  if (!opened.IsOpen()) return opened;
  return OpenBelowAndClose(opened.fd, [](int dir_fd) { return OpenForListing(dir_fd, "."); });
}

// Only a name the directory does not hold is matched the edition's way: an
// entry of exactly the typed name, even a dangling link, a file or a FIFO,
// is the one meant.
Opened TypedPaths::OpenComponent(int dir_fd, const std::string& component) {
  const Opened opened = OpenPassage(dir_fd, component.c_str());
  if (opened.IsOpen() || !opened.NoSuchEntry()) return opened;
  struct stat info {};
  if (fstatat(dir_fd, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return opened;
  Listing listing;
  const ListedEntry* match =
      reader_.ReadNamed(dir_fd, listing, buffer_) ? naming_.MatchTyped(listing, component) : nullptr;
  if (match == nullptr) return opened;
  return OpenPassage(dir_fd, std::string(listing.HostName(*match)).c_str());
}

}  // namespace dirgauge
