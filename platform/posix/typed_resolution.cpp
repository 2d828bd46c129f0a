// Typed paths resolved on the POSIX host: a drive letter, either separator,
// and a fallback that matches a component the flavour's way when it does not
// exist as typed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/posix/host_platform.h"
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

// A typed path, ending in a separator: an optional drive letter (only C:
// exists), separators of either kind, relative to the working directory
// unless it starts with a separator, so "C:\" is the root and "C:docs\" is
// relative. The host resolves it as it stands first, so that directories one
// may pass through but not list are no obstacle; only when a component does
// not exist as typed is it looked up the flavour's way, one component at a
// time.
Opened HostPlatform::ResolveTyped(std::string_view dir) {
  std::string_view rest = dir;
  bool from_root = false;
  const bool in_current = !current_shown_.empty() && dir.substr(0, current_shown_.size()) == current_shown_ &&
                          (dir.size() == current_shown_.size() || IsSeparator(dir[current_shown_.size()]) ||
                           IsSeparator(current_shown_.back()));
  if (in_current) {
    rest = dir.substr(current_shown_.size());
  } else {
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
      if (rest[0] != 'C' && rest[0] != 'c') return {};
      rest.remove_prefix(2);
    }
    from_root = !rest.empty() && IsSeparator(rest.front());
  }
  const Opened opened = OpenForListing(AT_FDCWD, HostPathOf(rest, from_root).c_str());
  if (opened.IsOpen() || !(opened.NoSuchEntry() || opened.NameTooLong())) return opened;
  return ResolveByComponents(rest, from_root);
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

Opened HostPlatform::ResolveByComponents(std::string_view rest, bool from_root) {
  Opened opened = OpenPassage(AT_FDCWD, from_root ? "/" : ".");
  while (opened.IsOpen()) {
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string component(rest.substr(0, end));
    opened = OpenBelowAndClose(opened.fd, [&](int dir_fd) { return OpenTypedComponent(dir_fd, component); });
    rest.remove_prefix(end);
  }
  if (!opened.IsOpen()) return opened;
  return OpenBelowAndClose(opened.fd, [](int dir_fd) { return OpenForListing(dir_fd, "."); });
}

// Only a name the directory does not hold is matched the flavour's way: an
// entry of exactly the typed name, even a dangling link, a file or a FIFO,
// is the one meant.
Opened HostPlatform::OpenTypedComponent(int dir_fd, const std::string& component) {
  const Opened opened = OpenPassage(dir_fd, component.c_str());
  if (opened.IsOpen() || !opened.NoSuchEntry()) return opened;
  struct stat info {};
  if (fstatat(dir_fd, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return opened;
  Listing listing;
  const ListedEntry* match = ReadNamed(dir_fd, listing) ? MatchTyped(listing, component) : nullptr;
  if (match == nullptr) return opened;
  return OpenPassage(dir_fd, std::string(listing.HostName(*match)).c_str());
}

}  // namespace dirgauge
