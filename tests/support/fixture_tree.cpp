/*
 * Makes a temporary folder, fills it on request and deletes it with the object. The building
 * methods take paths relative to the folder and throw when the host refuses, so a test does not go
 * on with half a tree. Chain and the removal work from directory descriptors with single names,
 * which keeps the length of the whole path out of play.
 */
#include "tests/support/fixture_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace dirgauge::testing {

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fixture: cannot " + what);
}

// Removes everything below the open directory `fd` without building paths,
// so that trees deeper than PATH_MAX go too.
void RemoveContents(int fd) {
  // From here the stream owns the descriptor, and closedir closes it; callers must not close it
  // again.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Names are gathered first because deleting entries while readdir is still going may upset the
  // listing.
  for (const std::string& name : names) {
    // Removes anything but a directory, a symbolic link itself rather than its target. A directory
    // makes it fail and is opened and emptied below.
    if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) continue;
    const int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    // Gives back the write and search permission a test may have taken away; without them the
    // entries could not be unlinked.
    fchmod(child, 0700);
    RemoveContents(child);
    unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
  }
  closedir(dir);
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

// Failures are passed over here, since a destructor should not throw; what cannot be removed stays
// behind.
FixtureTree::~FixtureTree() {
  const int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) RemoveContents(fd);
  rmdir(root_.c_str());
}

void FixtureTree::Dir(const std::string& relative) const { Check(mkdir(Path(relative).c_str(), 0755) == 0, "mkdir " + relative); }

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

void FixtureTree::Fifo(const std::string& relative) const { Check(mkfifo(Path(relative).c_str(), 0644) == 0, "mkfifo " + relative); }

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
