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

constexpr std::string_view kAllEntries = "*.*";

// The directory of "dir\\*.*", without the separator. Only whole-directory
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

// The scan enters a plain directory whose name does not begin with a point;
// reading ahead follows the same rule, so that it reads what will be asked.
bool WillEnter(const Listing& listing, const ListedEntry& entry) {
  return entry.attrib == FA_DIREC && listing.ShownName(entry)[0] != '.';
}

}  // namespace

struct HostPlatform::Search {
  std::string dir;                  // the directory as the caller named it
  Directory* directory = nullptr;   // null when it could not be opened
  bool settled = false;
  std::size_t next = 0;             // next entry to consider
  std::size_t current = 0;          // one past the entry handed out last
  unsigned mask = 0;
};

HostPlatform::HostPlatform() : mounts_(MountTable::FromHost()) {
  if (int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    Identify(root, &root_dev_, &root_ino_);
    close(root);
  }
  ReadAhead::Reader reader;
  reader.list = [this](int fd, Directory& dir, const ReadAhead::Identities& ancestors, std::vector<char>& buffer,
                       ReadAhead::Indexes& to_stat) { return ListDirectory(fd, dir, ancestors, buffer, to_stat); };
  reader.finish = [this](int fd, Directory& dir, const ReadAhead::Identities& ancestors,
                         const ReadAhead::Indexes& to_stat) { FinishDirectory(fd, dir, ancestors, to_stat); };
  read_ahead_ = std::make_unique<ReadAhead>(
      std::move(reader), WillEnter, [this](std::uint64_t dev, std::uint64_t ino) { return mounts_.HasMountsIn(dev, ino); });
}

HostPlatform::~HostPlatform() {
  while (!open_.empty()) Release(open_.back());
  read_ahead_.reset();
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
// the caller joins it, so the child is opened through that search (most
// often it has been read ahead already) and never looked up from the root.
HostPlatform::Search* HostPlatform::Open(const std::string& dir) {
  auto* search = new Search;
  search->dir = dir;
  for (auto it = open_.rbegin(); it != open_.rend() && search->directory == nullptr; ++it) {
    Search* parent = *it;
    if (parent->directory == nullptr || !parent->directory->readable || parent->current == 0) continue;
    const Listing& listing = parent->directory->listing;
    const ListedEntry& entry = listing.entries[parent->current - 1];
    if ((entry.attrib & FA_DIREC) == 0 || !IsChildPath(dir, parent->dir, listing.ShownName(entry))) continue;
    search->directory = read_ahead_->TakeChild(parent->directory, parent->current - 1);
    if (search->directory == nullptr) search->directory = OpenUnforeseenChild(parent, entry);
    break;
  }
  if (search->directory == nullptr) search->directory = OpenTyped(dir);
  open_.push_back(search);
  return search;
}

// A subdirectory the scan enters although reading ahead did not expect it
// to: opened through its parent all the same.
Directory* HostPlatform::OpenUnforeseenChild(Search* parent, const ListedEntry& entry) {
  const int parent_fd = read_ahead_->DescriptorOf(parent->directory);
  if (parent_fd < 0) return nullptr;
  const int fd = OpenSubdirectory(parent_fd, parent->directory->listing.HostName(entry).data());
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  if (fd >= 0 && Identify(fd, &dev, &ino)) return read_ahead_->TakeBase(fd, dev, ino);
  if (fd >= 0) close(fd);
  return nullptr;
}

Directory* HostPlatform::OpenTyped(const std::string& dir) {
  const int fd = ResolveTyped(dir + '\\');
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) throw OutOfDescriptors();
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  if (fd >= 0 && Identify(fd, &dev, &ino)) return read_ahead_->TakeBase(fd, dev, ino);
  if (fd >= 0) close(fd);
  return nullptr;
}

bool HostPlatform::ReadNamed(int fd, Listing& listing) {
  listing.is_host_root = listing.dev == root_dev_ && listing.ino == root_ino_;
  const bool read = ReadListing(
      fd, mounts_, [](std::uint64_t, std::uint64_t) { return false; }, listing, buffer_);
  if (read) NameEntries(listing);
  return read;
}

namespace {

IsOwnAncestor AncestorTest(const ReadAhead::Identities& ancestors) {
  return [&ancestors](std::uint64_t dev, std::uint64_t ino) {
    for (const auto& identity : ancestors) {
      if (identity.first == dev && identity.second == ino) return true;
    }
    return false;
  };
}

}  // namespace

// Both steps run on the scan's thread or on a worker's.
bool HostPlatform::ListDirectory(int fd, Directory& dir, const ReadAhead::Identities& ancestors,
                                 std::vector<char>& buffer, ReadAhead::Indexes& to_stat) {
  Listing& listing = dir.listing;
  listing.dev = dir.dev;
  listing.ino = dir.ino;
  listing.is_host_root = listing.dev == root_dev_ && listing.ino == root_ino_;
  return ListEntries(fd, mounts_, AncestorTest(ancestors), listing, buffer, to_stat);
}

void HostPlatform::FinishDirectory(int fd, Directory& dir, const ReadAhead::Identities& ancestors,
                                   const ReadAhead::Indexes& to_stat) {
  FinishEntries(fd, mounts_, AncestorTest(ancestors), dir.listing, to_stat);
  NameEntries(dir.listing);
}

// A file with several links counts once per run, at the first link the scan
// meets; the scan meets a directory's files when it first searches it.
void HostPlatform::Settle(Search* search) {
  search->settled = true;
  for (ListedEntry& entry : search->directory->listing.entries) {
    if (entry.shared_inode && !counted_inodes_.insert({entry.dev, entry.ino}).second) entry.size = 0;
  }
}

int HostPlatform::NextEntry(Search* search, ffblk* rec) {
  Directory* directory = search->directory;
  if (directory == nullptr || !directory->readable) return 1;
  if (!search->settled) Settle(search);
  const unsigned excluded = ~search->mask & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
  const Listing& listing = directory->listing;
  while (search->next < listing.entries.size()) {
    const ListedEntry& entry = listing.entries[search->next++];
    if ((entry.attrib & excluded) != 0) continue;
    search->current = search->next;
    rec->ff_fsize = entry.size;
    rec->ff_attrib = entry.attrib;
    std::memcpy(rec->ff_name, listing.ShownNameText(entry), std::size_t{entry.shown_length} + 1);
    return 0;
  }
  return 1;
}

void HostPlatform::Release(Search* search) {
  if (search->directory != nullptr) read_ahead_->Release(search->directory);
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
    const std::string component(rest.substr(0, end));
    int next = OpenTypedComponent(fd, component);
    // With one descriptor to spare, the working directory holds the place.
    const bool one_descriptor = next < 0 && (errno == EMFILE || errno == ENFILE) && fchdir(fd) == 0;
    close(fd);
    if (one_descriptor) next = OpenTypedComponent(AT_FDCWD, component);
    fd = next;
    rest.remove_prefix(end);
  }
  return fd;
}

int HostPlatform::OpenTypedComponent(int dir_fd, const std::string& component) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
  const int fd = openat(dir_fd, component.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  const int list_fd = dir_fd == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : dir_fd;
  Listing listing;
  const bool listed = list_fd >= 0 && Identify(list_fd, &listing.dev, &listing.ino) && ReadNamed(list_fd, listing);
  if (list_fd != dir_fd && list_fd >= 0) close(list_fd);
  if (!listed) return -1;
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
