// Reading on with one descriptor once the host grants no more: the workers
// stop, every descriptor read-ahead holds is closed, and the scan keeps its
// place in the tree as the process's working directory, so that it needs one
// descriptor only while it opens or reads a directory.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/posix/read_ahead/limits.h"
#include "platform/posix/read_ahead/read_ahead.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/out_of_descriptors.h"

namespace dirgauge {

namespace {

// Opens `name` relative to the working directory; out of descriptors even
// for this one, the run cannot go on.
int OpenStep(const char* name) {
  const int fd = OpenSubdirectory(AT_FDCWD, name);
  if (fd < 0 && IsOutOfDescriptors(errno)) throw OutOfDescriptors();
  return fd;
}

// The absolute path of the working directory, which the host gives without
// a descriptor; empty when it cannot say (a path beyond its limit, or a
// directory no longer reachable from the root).
std::string WorkingDirectoryPath() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
}

// Changes the working directory to its parent, if that is still the
// directory `parent`.
bool StepUpTo(const FileIdentity& parent) {
  const int fd = OpenStep("..");
  if (fd < 0) return false;
  FileIdentity identity;
  const bool up = Identify(fd, &identity) && identity == parent && fchdir(fd) == 0;
  close(fd);
  return up;
}

}  // namespace

void ReadAhead::Starve() {
  if (starved_.exchange(true)) return;
  // Workers finish what they hold and take nothing more.
  while (busy_workers_.load() > 0) std::this_thread::yield();
  CloseEveryDescriptor();
}

// Everything reachable from the bases: the scan's directories and what was
// read ahead below them. The outermost base becomes the working directory.
void ReadAhead::CloseEveryDescriptor() {
  std::vector<Directory*> pending(bases_.begin(), bases_.end());
  while (!pending.empty()) {
    Directory* dir = pending.back();
    pending.pop_back();
    const int fd = dir->fd.exchange(-1);
    if (fd >= 0) {
      dir->identity_known = Identify(fd, &dir->identity) || dir->identity_known;
      if (cwd_at_ == nullptr && dir->parent == nullptr) SettleIn(dir, fd);
      close(fd);
      open_descriptors_.fetch_sub(1);
    }
    const int state = dir->state.load();
    if (state != Directory::kTaken && state != Directory::kRead) continue;
    const std::size_t first = state == Directory::kTaken && dir->next_child > 0 ? dir->next_child - 1 : 0;
    for (std::size_t i = first; i < dir->children.size(); ++i) {
      if (dir->children[i] != nullptr) pending.push_back(dir->children[i]);
    }
  }
}

// The working directory becomes the base `fd` names: the scan's place from
// now on. The base's absolute path, which no move below it changes, is the
// way back when the way up through ".." no longer leads where it did.
void ReadAhead::SettleIn(Directory* base, int fd) {
  if (fchdir(fd) != 0) return;
  cwd_at_ = base;
  base->refs.fetch_add(1);
  home_ = base;
  base->refs.fetch_add(1);
  home_path_ = WorkingDirectoryPath();
}

// Changes the working directory to `dir`: from where it is, or else from the
// base, down by the names and identities of the directories between, or
// else wherever below the base it went. What cannot be reached at all has
// been moved out of the base or removed, or may not be entered; it is not
// tried again.
bool ReadAhead::MoveWorkingDirectoryTo(Directory* dir) {
  if (dir->out_of_reach) return false;
  if (cwd_at_ != nullptr && MoveByStepsTo(dir)) return true;
  if (ReturnHome() && MoveByStepsTo(dir)) return true;
  return LocateBelowHome(dir);
}

// Up to where the path of `dir` and the working directory's meet and down
// again, one verified step at a time.
bool ReadAhead::MoveByStepsTo(Directory* dir) {
  // The part of the path of `dir` below the place where it meets the
  // working directory's, deepest first.
  std::vector<Directory*> down;
  Directory* meet = dir;
  while (meet != nullptr && meet->depth > cwd_at_->depth) {
    down.push_back(meet);
    meet = meet->parent;
  }
  while (meet != nullptr && meet != cwd_at_) {
    if (meet->depth == cwd_at_->depth) {
      down.push_back(meet);
      meet = meet->parent;
    }
    if (!StepTo(cwd_at_->parent, "..")) return false;
  }
  if (meet == nullptr) return false;
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (!StepTo(*it, (*it)->host_name.c_str())) return false;
  }
  return true;
}

bool ReadAhead::ReturnHome() { return !home_path_.empty() && StepTo(home_, home_path_.c_str()); }

// Moves the working directory to `to` through `name`, relative to where it
// is now ("..", a child's name, or an absolute path); false when there is no
// `to` or `name` does not lead to it.
bool ReadAhead::StepTo(Directory* to, const char* name) { return to != nullptr && EnterVerified(to, OpenStep(name)); }

// Makes `to` the working directory through `fd`, opened where `to` should
// be, if it is `to` indeed; closes `fd` either way. A directory that is
// there but may not be entered (listed, not searched) is closed to the scan
// wherever it is.
bool ReadAhead::EnterVerified(Directory* to, int fd) {
  if (fd < 0) return false;
  const bool found = !to->identity_known || SameIdentity(fd, to);
  const bool moved = found && fchdir(fd) == 0;
  close(fd);
  if (found && !moved) to->out_of_reach = true;
  if (!moved) return false;
  to->refs.fetch_add(1);
  if (cwd_at_ != nullptr) Unref(cwd_at_, scan_scratch_.pool);
  cwd_at_ = to;
  return true;
}

// Makes `dir` the working directory through `own`, a descriptor of it
// (closed), and opens it anew from there; -1 when that cannot be done.
int ReadAhead::OpenInside(Directory* dir, int own) { return EnterVerified(dir, own) ? OpenStep(".") : -1; }

// A directory moved together with its parent (the parent into it, say) is
// still below the base, where a scan holding a descriptor per level would
// still reach it, but no name the scan knows leads there. It is looked for
// by its identity: depth first from the base, through the working
// directory alone, where the scan itself would go. Every step up is checked
// and no directory is entered twice, so a tree that goes on changing ends
// the search rather than leads it round.
bool ReadAhead::LocateBelowHome(Directory* dir) {
  if (!ReturnHome()) return false;
  struct Level {
    FileIdentity identity;
    std::vector<std::string> below;  // the subdirectories the scan would enter
    std::size_t next = 0;
  };
  std::vector<Level> levels(1);
  levels.back().identity = home_->identity;
  EnteredNamesHere(levels.back().below);
  std::unordered_set<FileIdentity, FileIdentityHash> entered = {levels.back().identity};
  // From here on the working directory is no directory of the scan's.
  Unref(cwd_at_, scan_scratch_.pool);
  cwd_at_ = nullptr;
  while (!levels.empty()) {
    if (levels.back().next == levels.back().below.size()) {
      levels.pop_back();
      if (levels.empty() || !StepUpTo(levels.back().identity)) break;
      continue;
    }
    const int fd = OpenStep(levels.back().below[levels.back().next++].c_str());
    Level level;
    if (fd < 0 || !Identify(fd, &level.identity) || !entered.insert(level.identity).second) {
      if (fd >= 0) close(fd);
      continue;
    }
    if (level.identity == dir->identity) return EnterVerified(dir, fd);
    const bool inside = fchdir(fd) == 0;
    close(fd);
    if (!inside) continue;
    EnteredNamesHere(level.below);
    levels.push_back(std::move(level));
  }
  dir->out_of_reach = true;
  return false;
}

// The names of the subdirectories of the working directory that the scan
// would enter, in the host's order; none when it cannot be read.
void ReadAhead::EnteredNamesHere(std::vector<std::string>& names) {
  names.clear();
  const int fd = OpenStep(".");
  if (fd < 0) return;
  Directory here;
  bool read = false;
  try {
    read = ReadOpen(fd, &here, {}, scan_scratch_);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  if (!read) return;
  for (const ListedEntry& entry : here.listing.entries) {
    if (DirectoryReader::ScanEnters(here.listing, entry)) names.emplace_back(here.listing.HostName(entry));
  }
}

}  // namespace dirgauge
