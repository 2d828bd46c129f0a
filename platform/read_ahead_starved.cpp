// Reading on with one descriptor once the host grants no more: the workers
// stop, every descriptor read-ahead holds is closed, and the scan keeps its
// place in the tree as the process's working directory, so that it needs one
// descriptor only while it opens or reads a directory.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "platform/dir_reader.h"
#include "platform/read_ahead.h"
#include "platform/read_ahead_limits.h"

namespace dirgauge {

namespace {

bool SameIdentity(int fd, const Directory* dir) {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  return Identify(fd, &dev, &ino) && dev == dir->dev && ino == dir->ino;
}

// Opens `name` relative to the working directory; out of descriptors even
// for this one, the run cannot go on.
int OpenStep(const char* name) {
  const int fd = OpenSubdirectory(AT_FDCWD, name);
  if (fd < 0 && IsOutOfDescriptors(errno)) throw OutOfDescriptors();
  return fd;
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
      dir->identity_known = Identify(fd, &dir->dev, &dir->ino) || dir->identity_known;
      if (cwd_at_ == nullptr && dir->parent == nullptr && fchdir(fd) == 0) {
        cwd_at_ = dir;
        dir->refs.fetch_add(1);
      }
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

// Changes the working directory to `dir`, up to where its path and the
// current one meet and down again, one verified step at a time.
bool ReadAhead::MoveWorkingDirectoryTo(Directory* dir) {
  if (cwd_at_ == nullptr) return false;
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
    if (!StepUp()) return false;
  }
  if (meet == nullptr) return false;
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (!StepDown(*it)) return false;
  }
  return true;
}

bool ReadAhead::StepUp() {
  Directory* up = cwd_at_->parent;
  if (up == nullptr) return false;
  const int fd = OpenStep("..");
  if (fd < 0) return false;
  const bool moved = (!up->identity_known || SameIdentity(fd, up)) && fchdir(fd) == 0;
  close(fd);
  if (!moved) return false;
  up->refs.fetch_add(1);
  Unref(cwd_at_, scan_scratch_.pool);
  cwd_at_ = up;
  return true;
}

bool ReadAhead::StepDown(Directory* child) {
  const int fd = OpenStep(child->host_name.c_str());
  if (fd < 0) return false;
  const bool moved = (!child->identity_known || SameIdentity(fd, child)) && fchdir(fd) == 0;
  close(fd);
  if (!moved) return false;
  child->refs.fetch_add(1);
  Unref(cwd_at_, scan_scratch_.pool);
  cwd_at_ = child;
  return true;
}

}  // namespace dirgauge
