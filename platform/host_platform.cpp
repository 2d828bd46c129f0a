#include "platform/host_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/address_room.h"
#include "platform/dir_reader.h"
#include "platform/gathered_output.h"
#include "platform/host_facts.h"
#include "platform/host_write.h"

namespace dirgauge {

namespace {

constexpr std::string_view kAllEntries = "*.*";
constexpr int kStandardOutput = 1;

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

// The scan enters a plain directory whose name does not begin with a point;
// reading ahead follows the same rule, so that it reads what will be asked.
bool WillEnter(const Listing& listing, const ListedEntry& entry) {
  return entry.attrib == FA_DIREC && listing.ShownName(entry)[0] != '.';
}

}  // namespace

// A search names its directory without a copy of the whole path: a base
// keeps the text it was given, a child found through an open search keeps
// its name and a link to that search, so deep trees cost memory linear in
// their depth.
struct HostPlatform::Search {
  Search* parent = nullptr;         // the search that found it; null for a base
  std::string text;                 // a base's whole text, or a child's name
  std::size_t length = 0;           // of the whole text naming it
  std::size_t open_children = 0;    // open searches whose parent this is
  Directory* directory = nullptr;   // null when it could not be opened
  Directory* taken = nullptr;       // the subdirectory handed out last, taken for the scan to enter
  std::size_t taken_index = 0;      // its entry
  bool on_path = false;             // its directory's identity is in on_path_
  bool settled = false;
  std::size_t next = 0;             // next entry to consider
  std::size_t current = 0;          // one past the entry handed out last
  unsigned mask = 0;

  // True when `dir` names this search's directory, a separator of either
  // kind standing between its components.
  bool Names(std::string_view dir) const {
    if (dir.size() != length) return false;
    const Search* search = this;
    for (; search->parent != nullptr; search = search->parent) {
      if (!EndsWithComponent(dir, search->text)) return false;
      dir.remove_suffix(search->text.size() + 1);
    }
    return dir == search->text;
  }

  std::string WholeText() const {
    std::string whole = parent != nullptr ? parent->WholeText() + '\\' : std::string();
    return whole + text;
  }

  static bool EndsWithComponent(std::string_view dir, std::string_view name) {
    return dir.size() > name.size() && dir.ends_with(name) && IsSeparator(dir[dir.size() - name.size() - 1]);
  }
};

HostPlatform::HostPlatform() {
  if (int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
    Identify(root, &root_dev_, &root_ino_);
    close(root);
  }
}

// The mount table and the read-ahead take memory, which a starved host may
// refuse: that is the driver's stop, not a failure to construct.
void HostPlatform::Prepare() {
  if (read_ahead_ != nullptr) return;
  // Before the workers start: see ShareOneHeap.
  if (AddressSpaceLimited()) ShareOneHeap();
  mounts_ = MountTable::FromHost();
  ReadAhead::Reader reader;
  reader.list = [this](int fd, Directory& dir, const ReadAhead::Identities& ancestors, std::vector<char>& buffer,
                       ReadAhead::Indexes& to_stat) { return ListDirectory(fd, dir, ancestors, buffer, to_stat); };
  reader.finish = [this](int fd, Directory& dir, const ReadAhead::Identities& ancestors,
                         const ReadAhead::Indexes& to_stat) { FinishDirectory(fd, dir, ancestors, to_stat); };
  read_ahead_ = std::make_unique<ReadAhead>(
      std::move(reader), WillEnter, [this](std::uint64_t dev, std::uint64_t ino) { return mounts_.HasMountsIn(dev, ino); });
}

HostPlatform::~HostPlatform() { StopReadingAhead(); }

void HostPlatform::StopReadingAhead() {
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
  if (search == nullptr || !Names(*search, dir)) {
    FindClose(rec);
    search = Open(dir);
    rec->ff_reserved = search;
  }
  search->next = 0;
  search->mask = attrib;
  DropTakenChild(search);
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
  if (Search* parent = SearchFinding(dir)) {
    const Listing& listing = parent->directory->listing;
    const ListedEntry& entry = listing.entries[parent->current - 1];
    search->parent = parent;
    search->text = listing.ShownName(entry);
    search->length = dir.size();
    ++parent->open_children;
    if (parent->taken != nullptr && parent->taken_index == parent->current - 1) {
      search->directory = std::exchange(parent->taken, nullptr);
    } else {
      search->directory = read_ahead_->TakeChild(parent->directory, parent->current - 1);
    }
    if (search->directory == nullptr) search->directory = OpenUnforeseenChild(parent, entry);
  } else {
    search->text = dir;
    search->length = dir.size();
    search->directory = OpenTyped(dir);
  }
  open_.push_back(search);
  innermost_text_ = dir;
  innermost_ = search;
  EnterPath(search);
  return search;
}

// Searches nest, so the text of the innermost one names it and, cut short,
// each search above it: one comparison settles what a walk up the links
// would, whenever the caller joins paths as the scan does.
bool HostPlatform::Names(const Search& search, std::string_view dir) const {
  if (&search == innermost_ && dir == innermost_text_) return true;
  return search.Names(dir);
}

// The innermost open search whose last entry is the subdirectory `dir`.
HostPlatform::Search* HostPlatform::SearchFinding(std::string_view dir) const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    Search* parent = *it;
    if (parent->directory == nullptr || !parent->directory->readable || parent->current == 0) continue;
    const Listing& listing = parent->directory->listing;
    const ListedEntry& entry = listing.entries[parent->current - 1];
    const std::string_view name = listing.ShownName(entry);
    if ((entry.attrib & FA_DIREC) == 0 || !Search::EndsWithComponent(dir, name)) continue;
    if (Names(*parent, dir.substr(0, dir.size() - name.size() - 1))) return parent;
  }
  return nullptr;
}

// A directory already open in a search is not entered again: a tree moved
// under the scan (an ancestor renamed below one of its own descendants)
// would otherwise be scanned round and round. Such a search finds nothing,
// as one of a directory that cannot be read.
void HostPlatform::EnterPath(Search* search) {
  Directory* directory = search->directory;
  if (directory == nullptr || !directory->readable) return;
  if (!on_path_.insert({directory->dev, directory->ino}).second) {
    read_ahead_->Release(directory);
    search->directory = nullptr;
    return;
  }
  search->on_path = true;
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
  if (fd < 0 && IsOutOfDescriptors(errno)) throw OutOfDescriptors();
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  if (fd >= 0 && Identify(fd, &dev, &ino)) return read_ahead_->TakeBase(fd, dev, ino);
  if (fd >= 0) close(fd);
  return nullptr;
}

bool HostPlatform::ReadNamed(int dir_fd, Listing& listing) {
  const int fd = OpenForListing(dir_fd, ".");
  if (fd < 0) return false;
  bool read = Identify(fd, &listing.dev, &listing.ino);
  listing.is_host_root = listing.dev == root_dev_ && listing.ino == root_ino_;
  read = read && ReadListing(
                     fd, mounts_, [](std::uint64_t, std::uint64_t) { return false; }, listing, buffer_);
  close(fd);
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
  // The directory's own identity, not the one its parent's listing gave:
  // the name may lead elsewhere by now, and the scan's path is checked
  // against what was really opened.
  Identify(fd, &dir.dev, &dir.ino);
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
  DropTakenChild(search);
  Listing& listing = directory->listing;
  while (search->next < listing.entries.size()) {
    const std::size_t index = search->next++;
    const ListedEntry& entry = listing.entries[index];
    if ((entry.attrib & excluded) != 0) continue;
    if (WillEnter(listing, entry) && !TakeEnteredChild(search, index)) continue;
    search->current = search->next;
    rec->ff_fsize = entry.size;
    rec->ff_attrib = entry.attrib;
    std::memcpy(rec->ff_name, listing.ShownNameText(entry), std::size_t{entry.shown_length} + 1);
    return 0;
  }
  return 1;
}

// The scan enters a plain directory as soon as its search hands it out, so
// it is taken now rather than at its own search: its device, known once it
// is open, tells a kernel file system mounted there since the mount table
// was read, and such a directory is never handed out, as if the table had
// known it from the start.
bool HostPlatform::TakeEnteredChild(Search* search, std::size_t index) {
  Directory* parent = search->directory;
  Directory* child = read_ahead_->TakeChild(parent, index);
  if (child == nullptr) return true;  // opened at its search, as one not read ahead
  ListedEntry& entry = parent->listing.entries[index];
  if (child->readable && child->dev != parent->dev &&
      late_mounts_.IsNewPseudoRoot(mounts_, parent->dev, parent->ino, parent->listing.HostName(entry), child->dev)) {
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

void HostPlatform::Release(Search* search) {
  DropTakenChild(search);
  if (search == innermost_) {
    innermost_ = search->parent;
    innermost_text_.resize(search->parent != nullptr ? search->parent->length : 0);
  }
  if (search->on_path) on_path_.erase({search->directory->dev, search->directory->ino});
  if (search->directory != nullptr) read_ahead_->Release(search->directory);
  if (search->parent != nullptr) --search->parent->open_children;
  // Searches closed out of order: the children left open take their whole
  // text before the link to this one goes.
  for (auto it = open_.begin(); search->open_children > 0 && it != open_.end(); ++it) {
    if ((*it)->parent != search) continue;
    (*it)->text = (*it)->WholeText();
    (*it)->parent = nullptr;
    --search->open_children;
  }
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (*it == search) {
      open_.erase(std::next(it).base());
      break;
    }
  }
  delete search;
}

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
int HostPlatform::ResolveTyped(std::string_view dir) {
  std::string_view rest = dir;
  bool from_root = false;
  const bool in_current = !current_shown_.empty() && dir.substr(0, current_shown_.size()) == current_shown_ &&
                          (dir.size() == current_shown_.size() || IsSeparator(dir[current_shown_.size()]) ||
                           IsSeparator(current_shown_.back()));
  if (in_current) {
    rest = dir.substr(current_shown_.size());
  } else {
    if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
      if (rest[0] != 'C' && rest[0] != 'c') return -1;
      rest.remove_prefix(2);
    }
    from_root = !rest.empty() && IsSeparator(rest.front());
  }
  const int fd = OpenForListing(AT_FDCWD, HostPathOf(rest, from_root).c_str());
  if (fd >= 0 || (errno != ENOENT && errno != ENAMETOOLONG)) return fd;
  return ResolveByComponents(rest, from_root);
}

namespace {

// Opens through `open_at` below the directory `dir_fd` and closes `dir_fd`.
// With no descriptor to spare for the new one, the working directory takes
// the place of `dir_fd` while it is closed.
template <typename OpenAt>
int OpenBelowAndClose(int dir_fd, const OpenAt& open_at) {
  int fd = open_at(dir_fd);
  const bool through_working_directory = fd < 0 && IsOutOfDescriptors(errno) && fchdir(dir_fd) == 0;
  close(dir_fd);
  if (through_working_directory) fd = open_at(AT_FDCWD);
  return fd;
}

}  // namespace

int HostPlatform::ResolveByComponents(std::string_view rest, bool from_root) {
  int fd = OpenPassage(AT_FDCWD, from_root ? "/" : ".");
  while (fd >= 0) {
    while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string component(rest.substr(0, end));
    fd = OpenBelowAndClose(fd, [&](int dir_fd) { return OpenTypedComponent(dir_fd, component); });
    rest.remove_prefix(end);
  }
  if (fd < 0) return -1;
  return OpenBelowAndClose(fd, [](int dir_fd) { return OpenForListing(dir_fd, "."); });
}

// Only a name the directory does not hold is matched the flavour's way: an
// entry of exactly the typed name, even a dangling link, a file or a FIFO,
// is the one meant.
int HostPlatform::OpenTypedComponent(int dir_fd, const std::string& component) {
  const int fd = OpenPassage(dir_fd, component.c_str());
  if (fd >= 0 || errno != ENOENT) return fd;
  struct stat info {};
  if (fstatat(dir_fd, component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return -1;
  Listing listing;
  const ListedEntry* match = ReadNamed(dir_fd, listing) ? MatchTyped(listing, component) : nullptr;
  if (match == nullptr) return -1;
  return OpenPassage(dir_fd, std::string(listing.HostName(*match)).c_str());
}

HandleKind HostPlatform::KindOfHandle(int handle) {
  struct stat info {};
  if (fstat(handle, &info) == 0 && S_ISCHR(info.st_mode)) return HandleKind::kCharacterDevice;
  return HandleKind::kFileOrPipe;
}

// A stop's message, and any text written as it comes, follow the blocks
// the report has passed on.
WriteOutcome HostPlatform::Write(int handle, const char* data, std::size_t size) {
  GatheredOutput::OfStandardOutput().SendBeforeEnding();
  return Reported(handle, WriteToDescriptor(handle, data, size));
}

bool HostPlatform::Gather(const char* data, std::size_t size) { return GatheredOutput::OfStandardOutput().Add(data, size); }

std::size_t HostPlatform::GatheredSize() { return GatheredOutput::OfStandardOutput().Held(); }

WriteOutcome HostPlatform::SendGathered() {
  return Reported(kStandardOutput, GatheredOutput::OfStandardOutput().SendSome());
}

void HostPlatform::DropGathered() { GatheredOutput::OfStandardOutput().Drop(); }

namespace {

struct StackBounds {
  char* low = nullptr;
  bool known = false;
};

thread_local StackBounds stack_bounds;

// Where the host cannot say where a stack ends, it is reckoned from here
// and the size the stack was given, less what lies above this frame
// already: thread start-up and thread-local storage on a stack of our own,
// the program's start on the main thread's.
constexpr std::size_t kUsedAboveOwnStack = std::size_t{64} * 1024;
constexpr std::size_t kUsedAboveMainStack = std::size_t{256} * 1024;

// The scan's own stack takes at most half of the address space left, so
// that the tree and the workers have the other half; but never less than
// this, which holds a few thousand levels.
constexpr std::size_t kLeastOwnStack = std::size_t{1} << 20;

// The main thread's stack grows down until it meets the mapping below it,
// and the host keeps a gap above that mapping.
constexpr std::size_t kMainStackGap = std::size_t{1} << 20;

void ReckonStackBounds(std::size_t size, std::size_t used_above) {
  stack_bounds.known = true;
  stack_bounds.low = StackLowEnd();
  if (stack_bounds.low != nullptr || size <= used_above) return;
  stack_bounds.low = static_cast<char*>(__builtin_frame_address(0)) - (size - used_above);
}

void LearnMainStackBounds() {
  struct rlimit limit {};
  const bool finite = getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  ReckonStackBounds(finite ? static_cast<std::size_t>(limit.rlim_cur) : 0, kUsedAboveMainStack);
}

// Touches `bytes` of stack below the caller's frame, a page at a time from
// the top, so that the host maps it now: each call takes a piece of it as
// its own frame and leaves the rest to the next.
[[gnu::noinline]] void TouchStackBelow(std::size_t bytes) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  constexpr std::size_t kSmallestPage = 4096;
  volatile char piece[kPiece];
  for (std::size_t at = kPiece; at >= kSmallestPage; at -= kSmallestPage) piece[at - 1] = 0;
  if (bytes > kPiece) TouchStackBelow(bytes - kPiece);
  static_cast<void>(piece[0]);  // after the call: this frame stays while the next is made
}

// The main thread's stack, for a run that got no thread of its own: as much
// as its mapping may grow into, up to `wanted`. Where the address space is
// limited, growing later could be refused (with SIGSEGV) once the heap has
// taken the room, so the stack takes half of what is left now, mapped at
// once; the host keeps the pages for the rest of the run.
void ReserveMainStack(std::size_t wanted) {
  LearnMainStackBounds();
  char* const frame = static_cast<char*>(__builtin_frame_address(0));
  std::size_t bytes = wanted;
  if (stack_bounds.low != nullptr) {
    const std::size_t mapping = frame > stack_bounds.low ? static_cast<std::size_t>(frame - stack_bounds.low) : 0;
    bytes = std::min(bytes, mapping > kMainStackGap ? mapping - kMainStackGap : 0);
  }
  if (AddressSpaceLimited()) {
    bytes = std::min(bytes, AddressRoom(2 * bytes) / 2);
    // Below this frame, TouchStackBelow's own frame comes first.
    bytes = bytes > kUsedAboveOwnStack ? bytes - kUsedAboveOwnStack : 0;
    if (bytes > 0) TouchStackBelow(bytes);
  }
  stack_bounds.low = frame - bytes;
  stack_bounds.known = true;
}

struct StackJob {
  const std::function<int()>* body;
  std::size_t stack_bytes;
  int result;
};

void* RunStackJob(void* argument) {
  auto* job = static_cast<StackJob*>(argument);
  ReckonStackBounds(job->stack_bytes, kUsedAboveOwnStack);
  job->result = (*job->body)();
  return nullptr;
}

bool RunOnThread(StackJob& job) {
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attr, job.stack_bytes) == 0 &&
                       pthread_create(&thread, &attr, RunStackJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace

std::size_t HostPlatform::StackLeft() {
  if (!stack_bounds.known) LearnMainStackBounds();
  if (stack_bounds.low == nullptr) return SIZE_MAX;
  char here = 0;
  char* position = &here;
  return position > stack_bounds.low ? static_cast<std::size_t>(position - stack_bounds.low) : 0;
}

// A thread's stack is mapped whole when the thread starts, so nothing can
// take its room later; it is sized to what the address space still holds,
// and smaller again while the host refuses it.
int HostPlatform::RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) {
  if (AddressSpaceLimited()) ShareOneHeap();
  const std::size_t room = AddressRoom(2 * stack_bytes);
  StackJob job{&body, std::max(std::min(stack_bytes, room / 2), kLeastOwnStack), 0};
  for (; job.stack_bytes >= kLeastOwnStack; job.stack_bytes /= 2) {
    if (RunOnThread(job)) return job.result;
  }
  // Without a thread of its own the run still works, on the stack it has.
  ReserveMainStack(stack_bytes);
  return body();
}

void HostPlatform::Exit(int status) {
  GatheredOutput::OfStandardOutput().SendBeforeEnding();
  _exit(status);
}

void HostPlatform::IgnoreSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace dirgauge
