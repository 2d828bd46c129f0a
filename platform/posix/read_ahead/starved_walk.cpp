#include "platform/posix/read_ahead/starved_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/identity.h"
#include "platform/posix/read_ahead/system/unique_fd.h"

namespace dirgauge {

namespace {

// The absolute path of the working directory, which the host gives without
// a descriptor; empty when it cannot say (a path beyond its limit, or a
// directory no longer reachable from the root).
std::string WorkingDirectoryPath() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace

void StarvedWalk::TakeOver(const std::vector<Directory*>& bases) {
  std::vector<Directory*> pending(bases.begin(), bases.end());
  while (!pending.empty()) {
    Directory* dir = pending.back();
    pending.pop_back();
    const int fd = ledger_.TakeDescriptor(dir);
    if (fd >= 0) {
      dir->identity_known = Identify(fd, &dir->identity) || dir->identity_known;
      if (cwd_at_ == nullptr && dir->parent == nullptr) ChangeIntoBase(dir, fd);
      close(fd);
    }
    const int state = dir->state.load();
    if (state != Directory::kTaken && state != Directory::kRead) continue;
    const std::size_t first = state == Directory::kTaken && dir->next_child > 0 ? dir->next_child - 1 : 0;
    for (std::size_t i = first; i < dir->children.size(); ++i) {
      if (dir->children[i] != nullptr) pending.push_back(dir->children[i]);
    }
  }
}

void StarvedWalk::TakeBase(Directory* base, int fd) {
  if (cwd_at_ == nullptr) ChangeIntoBase(base, fd);
}

// The working directory becomes the base `fd` names: the scan's place from
// now on. The base's absolute path, which no move below it changes, is the
// way back when the way up through ".." no longer leads where it did.
void StarvedWalk::ChangeIntoBase(Directory* base, int fd) {
  if (fchdir(fd) != 0) return;
  cwd_at_ = base;
  base->refs.fetch_add(1);
  home_ = base;
  base->refs.fetch_add(1);
  home_path_ = WorkingDirectoryPath();
}

void StarvedWalk::LetGo() {
  if (cwd_at_ != nullptr) DirectoryLedger::Unref(std::exchange(cwd_at_, nullptr), scratch_.pool);
  if (home_ != nullptr) DirectoryLedger::Unref(std::exchange(home_, nullptr), scratch_.pool);
}

Opened StarvedWalk::OpenChild(Directory* dir) {
  if (!MoveWorkingDirectoryTo(dir->parent)) return Failed();
  return Open(dir->host_name.c_str());
}

Opened StarvedWalk::Reopen(Directory* dir) {
  if (!MoveWorkingDirectoryTo(dir)) return Failed();
  if (failure_ != 0) return Failed();
  const Opened opened = OpenAgain(AT_FDCWD);
  if (opened.OutOfDescriptors()) failure_ = opened.error;
  return opened;
}

Opened StarvedWalk::OpenInside(Directory* dir, int own) { return EnterVerified(dir, own) ? Open(".") : Failed(); }

// Opens `name` relative to the working directory; out of descriptors even
// for this one, the walk cannot go on.
Opened StarvedWalk::Open(const char* name) {
  if (failure_ != 0) return Failed();
  const Opened opened = OpenSubdirectory(AT_FDCWD, name);
  if (opened.OutOfDescriptors()) failure_ = opened.error;
  return opened;
}

// Changes the working directory to `dir`: from where it is, or else from the
// base, down by the names and identities of the directories between, or
// else wherever below the base it went. What cannot be reached at all has
// been moved out of the base or removed, or may not be entered; it is not
// tried again.
bool StarvedWalk::MoveWorkingDirectoryTo(Directory* dir) {
  if (dir->out_of_reach) return false;
  if (cwd_at_ != nullptr && MoveByStepsTo(dir)) return true;
  if (ReturnHome() && MoveByStepsTo(dir)) return true;
  return LocateBelowHome(dir);
}

// Up to where the path of `dir` and the working directory's meet and down
// again, one verified step at a time.
bool StarvedWalk::MoveByStepsTo(Directory* dir) {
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

bool StarvedWalk::ReturnHome() { return !home_path_.empty() && StepTo(home_, home_path_.c_str()); }

// Moves the working directory to `to` through `name`, relative to where it
// is now ("..", a child's name, or an absolute path); false when there is no
// `to` or `name` does not lead to it.
bool StarvedWalk::StepTo(Directory* to, const char* name) { return to != nullptr && EnterVerified(to, OpenStep(name)); }

// Changes the working directory to its parent, if that is still the
// directory `parent`.
bool StarvedWalk::StepUpTo(const FileIdentity& parent) {
  const UniqueFd up(OpenStep(".."));
  if (up.get() < 0) return false;
  FileIdentity identity;
  return Identify(up.get(), &identity) && identity == parent && fchdir(up.get()) == 0;
}

// Makes `to` the working directory through `fd`, opened where `to` should
// be, if it is `to` indeed; closes `fd` either way. A directory that is
// there but may not be entered (listed, not searched) is closed to the scan
// wherever it is.
bool StarvedWalk::EnterVerified(Directory* to, int fd) {
  if (fd < 0) return false;
  const bool found = !to->identity_known || IsDirectory(fd, *to);
  const bool moved = found && fchdir(fd) == 0;
  close(fd);
  if (found && !moved) to->out_of_reach = true;
  if (!moved) return false;
  MoveCwdTo(to);
  return true;
}

void StarvedWalk::MoveCwdTo(Directory* to) {
  if (to != nullptr) to->refs.fetch_add(1);
  if (cwd_at_ != nullptr) DirectoryLedger::Unref(cwd_at_, scratch_.pool);
  cwd_at_ = to;
}

// A directory moved together with its parent (the parent into it, say) is
// still below the base, where a scan holding a descriptor per level would
// still reach it, but no name the scan knows leads there. It is looked for
// by its identity: depth first from the base, through the working
// directory alone, where the scan itself would go. Every step up is checked
// and no directory is entered twice, so a tree that goes on changing ends
// the search rather than leads it round.
bool StarvedWalk::LocateBelowHome(Directory* dir) {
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
  MoveCwdTo(nullptr);
  while (!levels.empty() && failure_ == 0) {
    if (levels.back().next == levels.back().below.size()) {
      levels.pop_back();
      if (levels.empty() || !StepUpTo(levels.back().identity)) break;
      continue;
    }
    UniqueFd fd(OpenStep(levels.back().below[levels.back().next++].c_str()));
    Level level;
    if (fd.get() < 0 || !Identify(fd.get(), &level.identity) || !entered.insert(level.identity).second) continue;
    if (level.identity == dir->identity) return EnterVerified(dir, fd.Release());
    // Closed before the next is opened: the walk holds one descriptor at most.
    const bool inside = fchdir(fd.get()) == 0;
    close(fd.Release());
    if (!inside) continue;
    EnteredNamesHere(level.below);
    levels.push_back(std::move(level));
  }
  dir->out_of_reach = true;
  return false;
}

// The names of the subdirectories of the working directory that the scan
// would enter, in the host's order; none when it cannot be read.
void StarvedWalk::EnteredNamesHere(std::vector<std::string>& names) {
  names.clear();
  const UniqueFd fd(OpenStep("."));
  if (fd.get() < 0) return;
  Directory here;
  const ReadOutcome outcome = pool_.Read(fd.get(), &here, {}, scratch_);
  if (outcome.status == HostStatus::kOutOfDescriptors) failure_ = EMFILE;
  if (outcome.status == HostStatus::kOutOfMemory) failure_ = ENOMEM;
  if (!outcome.read) return;
  for (const ListedEntry& entry : here.listing.entries) {
    if (DirectoryReader::ScanEnters(here.listing, entry)) names.emplace_back(here.listing.HostName(entry));
  }
}

}  // namespace dirgauge
