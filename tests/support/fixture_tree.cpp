#include "tests/support/fixture_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace dirgauge::testing {

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fixture: cannot " + what);
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Removes every entry of the open directory `fd` that can go at once. A
// subdirectory that is not empty yet is left, and the first such is named
// in `full`. Returns what could not be removed for another reason, or "".
std::string RemoveEntries(int fd, std::string* full) {
  full->clear();
  const int listed = dup(fd);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    if (listed >= 0) close(listed);
    return Reason("list a directory");
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    struct stat info {};
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return Reason("stat " + name);
    }
    const bool is_directory = S_ISDIR(info.st_mode);
    if (unlinkat(fd, name.c_str(), is_directory ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) continue;
    if (!is_directory || (errno != ENOTEMPTY && errno != EEXIST)) return Reason("remove " + name);
    if (full->empty()) *full = name;
  }
  return "";
}

// Removes everything below the directory `top` with two descriptors open at
// most and without building paths, so that trees deeper than the host's
// PATH_MAX or than the test's own descriptor limit go too: down into the
// first subdirectory that is not empty yet, and back up through "..",
// checked against the directory it left, once that one is. Returns what
// stopped it, or "" once `top` is empty.
std::string RemoveBelow(const std::string& top) {
  struct Level {
    dev_t dev;
    ino_t ino;
  };
  std::vector<Level> levels;  // `top` and the directories below it the removal is in
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Reason("open the top");
  struct stat info {};
  fstat(fd, &info);
  levels.push_back({info.st_dev, info.st_ino});
  std::string failure;
  while (failure.empty()) {
    std::string full;
    failure = RemoveEntries(fd, &full);
    if (!failure.empty()) break;
    const bool down = !full.empty();
    if (!down && levels.size() == 1) break;
    // Down, where the directory must let the removal in; or up.
    if (down) fchmodat(fd, full.c_str(), 0700, 0);
    const int next = openat(fd, down ? full.c_str() : "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 || fstat(next, &info) != 0) {
      failure = Reason(down ? "enter " + full : "go up");
      if (next >= 0) close(next);
      break;
    }
    close(fd);
    fd = next;
    if (down) {
      levels.push_back({info.st_dev, info.st_ino});
      continue;
    }
    levels.pop_back();
    if (info.st_dev != levels.back().dev || info.st_ino != levels.back().ino) {
      failure = "go up: a directory moved while it was removed";
    }
  }
  close(fd);
  return failure;
}

}  // namespace

FixtureTree::FixtureTree(const std::string& prefix, const std::string& parent) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string where = !parent.empty() ? parent : tmp != nullptr ? tmp : "/tmp";
  std::string pattern = where + "/" + prefix + "XXXXXX";
  // mkdtemp writes the chosen characters over the six X's in place, so the pattern has to be a
  // writable string.
  Check(mkdtemp(pattern.data()) != nullptr, "make a temporary folder");
  // The programs show the working directory as the host resolves it.
  char* resolved = realpath(pattern.c_str(), nullptr);
  root_ = resolved != nullptr ? resolved : pattern;
  std::free(resolved);
}

// A fixture left behind fails the test that made it: a suite that leaves
// trees in $TMPDIR fills the disk run by run.
FixtureTree::~FixtureTree() {
  chmod(root_.c_str(), 0700);
  std::string failure = RemoveBelow(root_);
  if (failure.empty() && rmdir(root_.c_str()) != 0) failure = Reason("remove the top");
  if (!failure.empty()) ADD_FAILURE() << "fixture " << root_ << " left behind: cannot " << failure;
}

void FixtureTree::Dir(const std::string& relative) const {
  Check(mkdir(Path(relative).c_str(), 0755) == 0, "mkdir " + relative);
}

void FixtureTree::File(const std::string& relative, std::int64_t size) const {
  const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  Check(fd >= 0, "create " + relative);
  constexpr std::int64_t kWritten = 65536;
  bool ok = true;
  // Up to 65,536 bytes are really written; from 65,537 on only the length is set, and the file
  // reads as zeros.
  if (size <= kWritten) {
    const std::string bytes(static_cast<std::size_t>(size), 'x');
    ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  } else {
    ok = ftruncate(fd, size) == 0;
  }
  // Closed before the check, so that a throw does not leave the descriptor open.
  close(fd);
  Check(ok, "fill " + relative);
}

void FixtureTree::Symlink(const std::string& relative, const std::string& target) const {
  Check(symlink(target.c_str(), Path(relative).c_str()) == 0, "symlink " + relative);
}

void FixtureTree::HardLink(const std::string& existing, const std::string& relative) const {
  Check(link(Path(existing).c_str(), Path(relative).c_str()) == 0, "link " + relative);
}

void FixtureTree::Fifo(const std::string& relative) const {
  Check(mkfifo(Path(relative).c_str(), 0644) == 0, "mkfifo " + relative);
}

void FixtureTree::Chain(const std::string& relative, int depth, const std::string& name) const {
  int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open " + relative);
  for (int level = 0; level < depth; ++level) {
    Check(mkdirat(fd, name.c_str(), 0755) == 0, "mkdir in chain");
    // Each step opens the new directory relative to the last one and then lets that go, so one or
    // two descriptors are enough for any depth.
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    Check(fd >= 0, "open in chain");
  }
  close(fd);
}

}  // namespace dirgauge::testing
