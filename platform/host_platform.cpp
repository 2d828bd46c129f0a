#include "platform/host_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dir_reader.h"

namespace dirgauge {

namespace {

// Descriptors held for open searches. Deep trees go far deeper than a
// user's descriptor limit, so only the innermost searches keep theirs; an
// outer one is reopened when the scan comes back to it.
constexpr std::size_t kMaxOpenDescriptors = 64;

constexpr std::string_view kAllEntries = "*.*";

bool Identify(int fd, std::uint64_t* dev, std::uint64_t* ino) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *dev = info.st_dev;
  *ino = info.st_ino;
  return true;
}

// The directory of "dir\*.*", without the separator. Only whole-directory
// patterns are served.
bool DirectoryOfPattern(std::string_view pattern, std::string* dir) {
  if (pattern.size() <= kAllEntries.size()) return false;
  if (pattern.substr(pattern.size() - kAllEntries.size()) != kAllEntries) return false;
  const std::string_view rest = pattern.substr(0, pattern.size() - kAllEntries.size());
  if (!IsSeparator(rest.back())) return false;
  dir->assign(rest.substr(0, rest.size() - 1));
  return true;
}

bool IsChildPath(std::string_view dir, std::string_view parent, std::string_view name) {
  return dir.size() == parent.size() + 1 + name.size() && dir.compare(0, parent.size(), parent) == 0 &&
         IsSeparator(dir[parent.size()]) && dir.compare(parent.size() + 1, name.size(), name) == 0;
}

}  // namespace

struct HostPlatform::Search {
  std::string dir;              // the directory as the caller named it
  Search* parent = nullptr;     // the search whose entry this directory is
  std::string host_name;        // its name there, for reopening
  int fd = -1;
  bool readable = false;
  bool settled = false;
  Listing listing;
  std::size_t next = 0;         // next entry to consider
  std::size_t current = 0;      // one past the entry handed out last
  std::size_t last_directory = 0;  // one past the last directory entry
  unsigned mask = 0;
};

HostPlatform::HostPlatform() : mounts_(MountTable::FromHost()) {
  if (int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    Identify(root, &root_dev_, &root_ino_);
    close(root);
  }
}

HostPlatform::~HostPlatform() {
  while (!open_.empty()) Release(open_.back());
}

int HostPlatform::FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) {
  std::string dir;
  if (!DirectoryOfPattern(pattern, &dir)) {
    FindClose(rec);
    return 1;
  }
  auto* search = static_cast<Search*>(rec->ff_reserved);
  if (search == nullptr || search->dir != dir) {
    FindClose(rec);
    search = Open(dir);
    rec->ff_reserved = search;
  }
  search->next = 0;
  search->mask = attrib;
  return NextEntry(search, rec);
}

int HostPlatform::FindNext(ffblk* rec) {
  auto* search = static_cast<Search*>(rec->ff_reserved);
  return search == nullptr ? 1 : NextEntry(search, rec);
}

void HostPlatform::FindClose(ffblk* rec) {
  auto* search = static_cast<Search*>(rec->ff_reserved);
  rec->ff_reserved = nullptr;
  if (search != nullptr) Release(search);
}

// A search whose entry has just been handed out names its child exactly as
// the caller joins it, so the child is opened through that search and never
// looked up from the root again.
HostPlatform::Search* HostPlatform::Open(const std::string& dir) {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    Search* parent = *it;
    if (!parent->readable || parent->current == 0) continue;
    const ListedEntry& entry = parent->listing.entries[parent->current - 1];
    if ((entry.attrib & FA_DIREC) != 0 && IsChildPath(dir, parent->dir, parent->listing.ShownName(entry))) {
      return OpenChildOf(parent, parent->current - 1, dir);
    }
  }
  return OpenTyped(dir);
}

HostPlatform::Search* HostPlatform::OpenChildOf(Search* parent, std::size_t entry_index, const std::string& dir) {
  auto* search = new Search;
  search->dir = dir;
  search->parent = parent;
  const ListedEntry& entry = parent->listing.entries[entry_index];
  search->host_name = parent->listing.HostName(entry);
  search->listing.dev = entry.dev;
  search->listing.ino = entry.ino;
  open_.push_back(search);
  const int fd = EnsureOpen(parent) ? OpenSubdirectory(parent->fd, search->host_name.c_str()) : -1;
  if (fd >= 0) Read(search, fd);
  return search;
}

HostPlatform::Search* HostPlatform::OpenTyped(const std::string& dir) {
  auto* search = new Search;
  search->dir = dir;
  open_.push_back(search);
  const int fd = ResolveTyped(dir + '\\');
  if (fd >= 0 && Identify(fd, &search->listing.dev, &search->listing.ino)) {
    Read(search, fd);
  } else if (fd >= 0) {
    close(fd);
  }
  return search;
}

bool HostPlatform::ReadNamed(int fd, Listing& listing) {
  listing.is_host_root = listing.dev == root_dev_ && listing.ino == root_ino_;
  const bool read = ReadListing(
      fd, mounts_, [](std::uint64_t, std::uint64_t) { return false; }, listing, buffer_);
  if (read) NameEntries(listing);
  return read;
}

void HostPlatform::Read(Search* search, int fd) {
  Listing& listing = search->listing;
  listing.is_host_root = listing.dev == root_dev_ && listing.ino == root_ino_;
  const auto is_ancestor = [this, search](std::uint64_t dev, std::uint64_t ino) {
    return IsOpenAncestor(search, dev, ino);
  };
  search->readable = ReadListing(fd, mounts_, is_ancestor, listing, buffer_);
  if (search->readable) NameEntries(listing);
  for (std::size_t i = listing.entries.size(); i > 0; --i) {
    if ((listing.entries[i - 1].attrib & FA_DIREC) != 0) {
      search->last_directory = i;
      break;
    }
  }
  search->fd = fd;
  ++open_descriptors_;
  // Without subdirectories the descriptor has done its work.
  if (search->last_directory == 0 || !search->readable) CloseDescriptor(search);
  LimitOpenDescriptors();
}

bool HostPlatform::IsOpenAncestor(const Search* search, std::uint64_t dev, std::uint64_t ino) const {
  for (const Search* up = search; up != nullptr; up = up->parent) {
    if (up->listing.dev == dev && up->listing.ino == ino) return true;
  }
  return false;
}

// A file with several links counts once per run, at the first link the scan
// meets; the scan meets a directory's files when it first searches it.
void HostPlatform::Settle(Search* search) {
  search->settled = true;
  for (ListedEntry& entry : search->listing.entries) {
    if (entry.shared_inode && !counted_inodes_.insert({entry.dev, entry.ino}).second) entry.size = 0;
  }
}

int HostPlatform::NextEntry(Search* search, ffblk* rec) {
  if (!search->readable) return 1;
  if (!search->settled) Settle(search);
  const unsigned excluded = ~search->mask & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
  const auto& entries = search->listing.entries;
  while (search->next < entries.size()) {
    const ListedEntry& entry = entries[search->next++];
    if ((entry.attrib & excluded) != 0) continue;
    search->current = search->next;
    rec->ff_fsize = entry.size;
    rec->ff_attrib = entry.attrib;
    std::memcpy(rec->ff_name, search->listing.ShownNameText(entry), std::size_t{entry.shown_length} + 1);
    return 0;
  }
  return 1;
}

// Reopens the directory of `search` if its descriptor was given up: through
// the search it came from, checking that the name still leads to the same
// directory, or from its typed path.
bool HostPlatform::EnsureOpen(Search* search) {
  if (search->fd >= 0) return true;
  int fd = -1;
  if (search->parent == nullptr) {
    fd = ResolveTyped(search->dir + '\\');
  } else if (EnsureOpen(search->parent)) {
    fd = OpenSubdirectory(search->parent->fd, search->host_name.c_str());
  }
  if (fd < 0) return false;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  if (!Identify(fd, &dev, &ino) || dev != search->listing.dev || ino != search->listing.ino) {
    close(fd);
    return false;
  }
  search->fd = fd;
  ++open_descriptors_;
  LimitOpenDescriptors();
  return true;
}

void HostPlatform::LimitOpenDescriptors() {
  for (Search* search : open_) {
    if (open_descriptors_ <= kMaxOpenDescriptors) return;
    if (search->fd >= 0 && search != open_.back()) CloseDescriptor(search);
  }
}

void HostPlatform::CloseDescriptor(Search* search) {
  if (search->fd < 0) return;
  close(search->fd);
  search->fd = -1;
  --open_descriptors_;
}

// When the scan leaves a directory whose parent gave up its descriptor and
// still has subdirectories to enter, ".." from here is the cheapest way back.
void HostPlatform::Release(Search* search) {
  Search* parent = search->parent;
  if (parent != nullptr && parent->fd < 0 && search->fd >= 0 && parent->current < parent->last_directory) {
    const int fd = OpenSubdirectory(search->fd, "..");
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    if (fd >= 0 && Identify(fd, &dev, &ino) && dev == parent->listing.dev && ino == parent->listing.ino) {
      parent->fd = fd;
      ++open_descriptors_;
    } else if (fd >= 0) {
      close(fd);
    }
  }
  CloseDescriptor(search);
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (*it == search) {
      open_.erase(std::next(it).base());
      break;
    }
  }
  delete search;
}

// A typed path, ending in a separator: an optional drive letter (only C:
// exists), separators of either kind, relative to the working directory
// unless it starts with a separator, so "C:\" is the root and "C:docs\" is
// relative. Each component is taken as the host has it, else as the flavour
// matches it.
int HostPlatform::ResolveTyped(std::string_view dir) {
  std::string_view rest = dir;
  bool from_root = false;
  const bool in_current = !current_shown_.empty() && dir.substr(0, current_shown_.size()) == current_shown_ &&
                          (dir.size() == current_shown_.size() || IsSeparator(dir[current_shown_.size()]) ||
                           IsSeparator(current_shown_.back()));
  if (in_current) {
    rest = dir.substr(current_shown_.size());
  } else {
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      if (std::toupper(static_cast<unsigned char>(rest[0])) != 'C') return -1;
      rest.remove_prefix(2);
    }
    from_root = !rest.empty() && IsSeparator(rest.front());
  }
  int fd = open(from_root ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0) {
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const int next = OpenTypedComponent(fd, std::string(rest.substr(0, end)));
    close(fd);
    fd = next;
    rest.remove_prefix(end);
  }
  return fd;
}

int HostPlatform::OpenTypedComponent(int dir_fd, const std::string& component) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
  const int fd = openat(dir_fd, component.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  Listing listing;
  if (!Identify(dir_fd, &listing.dev, &listing.ino) || !ReadNamed(dir_fd, listing)) return -1;
  const ListedEntry* match = MatchTyped(listing, component);
  if (match == nullptr) return -1;
  return openat(dir_fd, std::string(listing.HostName(*match)).c_str(), kFlags);
}

HandleKind HostPlatform::KindOfHandle(int handle) {
  struct stat info {};
  if (fstat(handle, &info) == 0 && S_ISCHR(info.st_mode)) return HandleKind::kCharacterDevice;
  return HandleKind::kFileOrPipe;
}

WriteOutcome HostPlatform::WriteToHost(int handle, const char* data, std::size_t size, int* host_error) {
  for (;;) {
    const ssize_t written = write(handle, data, size);
    if (written >= 0) {
      *host_error = 0;
      return {static_cast<std::size_t>(written), 0};
    }
    if (errno != EINTR) {
      *host_error = errno;
      return {0, errno};
    }
  }
}

namespace {

struct StackBounds {
  char* low = nullptr;
  bool known = false;
};

thread_local StackBounds stack_bounds;

void LearnStackBounds() {
  stack_bounds.known = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* address = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &address, &size) == 0) stack_bounds.low = static_cast<char*>(address);
  pthread_attr_destroy(&attr);
}

struct StackJob {
  const std::function<int()>* body;
  int result;
};

void* RunStackJob(void* argument) {
  auto* job = static_cast<StackJob*>(argument);
  job->result = (*job->body)();
  return nullptr;
}

}  // namespace

std::size_t HostPlatform::StackLeft() {
  if (!stack_bounds.known) LearnStackBounds();
  if (stack_bounds.low == nullptr) return SIZE_MAX;
  char here = 0;
  char* position = &here;
  return position > stack_bounds.low ? static_cast<std::size_t>(position - stack_bounds.low) : 0;
}

int HostPlatform::RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) {
  StackJob job{&body, 0};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_create(&thread, &attr, RunStackJob, &job) == 0;
    pthread_attr_destroy(&attr);
  }
  // Without a thread of its own the run still works, on the stack it has.
  if (!started) return body();
  pthread_join(thread, nullptr);
  return job.result;
}

void HostPlatform::Exit(int status) { _exit(status); }

void HostPlatform::IgnoreSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace dirgauge
