#include "tests/support/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "tests/support/models.h"

namespace dirgauge::testing {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using Seen = std::set<std::pair<dev_t, ino_t>>;

// The names in the open directory `fd`, read through a duplicate so that
// `fd` itself stays usable; "." cannot be opened in a directory that cannot
// be searched, so it is not a way to a second descriptor.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
  if (dir == nullptr) {
    if (copy >= 0) close(copy);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Sizes are never negative; a total past the largest 64-bit value stays at it.
std::int64_t Sum(std::int64_t a, std::int64_t b) {
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  return a > kLargest - b ? kLargest : a + b;
}

bool SameDirectory(int fd, const struct stat& expected) {
  struct stat info {};
  return fd >= 0 && fstat(fd, &info) == 0 && info.st_dev == expected.st_dev && info.st_ino == expected.st_ino;
}

// Walks the open directory `fd`. While a child is walked, `fd` is closed and
// afterwards reopened as the child's "..", so at most two descriptors are
// open however deep the tree goes; on return `fd` is open on the same
// directory again.
WalkedDir Walk(int& fd, const std::string& name, Seen& seen) {
  WalkedDir node;
  node.name = name;
  std::vector<std::string> subdirectories;
  node.entries = NamesIn(fd);
  for (const std::string& entry : node.entries) {
    struct stat info {};
    if (fstatat(fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (entry[0] != '.') subdirectories.push_back(entry);
      continue;
    }
    const bool counted_before = info.st_nlink > 1 && !seen.insert({info.st_dev, info.st_ino}).second;
    if (!counted_before) node.size = Sum(node.size, info.st_size);
  }
  struct stat self {};
  if (fstat(fd, &self) != 0) throw std::runtime_error("walk: cannot identify " + name);
  for (const std::string& entry : subdirectories) {
    int child = openat(fd, entry.c_str(), kDirectoryFlags);
    if (child < 0) {
      node.children.push_back({entry, 0, {}, {}});
      continue;
    }
    // ".." cannot be opened in a child that cannot be searched; such a child
    // has nothing reachable below it, so the parent simply stays open.
    const bool way_back = faccessat(fd, entry.c_str(), X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    if (way_back) {
      close(fd);
      fd = -1;
    }
    node.children.push_back(Walk(child, entry, seen));
    node.size = Sum(node.size, node.children.back().size);
    if (way_back) fd = openat(child, "..", kDirectoryFlags);
    close(child);
    if (!SameDirectory(fd, self)) throw std::runtime_error("walk: lost the way back from " + entry);
  }
  return node;
}

float Share(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return 0;
  return models::ExtendedPercent(part, whole);
}

std::string ShareText(float share) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(share));
  std::string result = text;
  if (result == "-0.00") result = " 0.00";
  return result + "% ";
}

std::string Shown(const std::string& name) {
  std::string text;
  for (char c : name) text += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  return text;
}

void Print(const WalkedDir& node, const std::string& path, float rel, std::int64_t capacity, std::size_t depth,
           std::string& out) {
  char size[32];
  std::snprintf(size, sizeof size, "%10lld ", static_cast<long long>(node.size));
  out += size;
  out += ShareText(rel);
  out += ShareText(Share(node.size, capacity));
  out.append(2 * (depth + 1), ' ');
  out += path;
  out += " \r\n";
  for (const WalkedDir& child : node.children) {
    Print(child, path + "\\" + Shown(child.name), Share(child.size, node.size), capacity, depth + 1, out);
  }
}

}  // namespace

WalkedDir WalkTree(const std::string& host_dir) {
  int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  Seen seen;
  WalkedDir tree = Walk(fd, "", seen);
  close(fd);
  return tree;
}

std::string WalkedLines32(const WalkedDir& tree, const std::string& shown_base, std::int64_t capacity) {
  std::string out;
  Print(tree, shown_base, 0.0F, capacity, 0, out);
  return out;
}

std::vector<std::string> ListedNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  return names;
}

}  // namespace dirgauge::testing
