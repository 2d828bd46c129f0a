/*
 * Turns the kernel's mountinfo text into a table keyed by the identity of a mount point's parent
 * directory, so a mount is found from a directory's device and inode plus an entry name, without
 * comparing paths. Parse fills the table line by line through an `identify` callback, which is
 * IdentifyOnHost for the real host. Find and KeepsOneDevice then answer from memory. LateMounts
 * keeps a second table of the same kind and rebuilds it when a directory's device is not explained
 * by the first one.
 */
#include "platform/posix/read_ahead/system/mount_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "platform/posix/read_ahead/system/device_number.h"

namespace dirgauge {

namespace {

constexpr std::array<std::string_view, 19> kPseudoTypes = {
    "proc", "sysfs",    "devtmpfs", "devpts", "cgroup",    "cgroup2",     "debugfs", "tracefs", "securityfs", "pstore",
    "bpf",  "configfs", "fusectl",  "mqueue", "hugetlbfs", "binfmt_misc", "autofs",  "nsfs",    "rpc_pipefs"};

// File systems that give a directory no device but that of its mount, and
// "." its own inode, as listed first in the directory.
constexpr std::array<std::string_view, 5> kOneDeviceTypes = {"ext2", "ext3", "ext4", "xfs", "tmpfs"};

template <std::size_t kCount>
bool IsOneOf(std::string_view type, const std::array<std::string_view, kCount>& types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Mount points are written with blanks, tabs, newlines and backslashes as
// three-digit octal escapes.
std::string Unescape(std::string_view field) {
  // "\040" becomes 0*64 + 4*8 + 0 = 32, a blank. A backslash without three octal digits after it
  // is kept as it stands.
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        text += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        // Stops on the last digit; the loop's own step then moves past it.
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

bool IdentifyOnHost(const std::string& path, FileIdentity* identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  *identity = {info.st_dev, info.st_ino};
  return true;
}

// Empty when the file cannot be opened, which Parse turns into an empty table.
std::string HostMountinfo() {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// "MAJOR:MINOR" as the device number files on that file system carry.
bool ParseDevice(const std::string& field, std::uint64_t* dev) {
  unsigned major_number = 0;
  unsigned minor_number = 0;
  char colon = 0;
  std::istringstream text(field);
  if (!(text >> major_number >> colon >> minor_number) || colon != ':') return false;
  *dev = DeviceNumber(major_number, minor_number);
  return true;
}

// One line: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
bool ParseLine(const std::string& line, std::string* mount_point, std::uint64_t* dev, std::string* type) {
  std::istringstream fields(line);
  std::string field;
  // The device is the third field; after the loop `field` still holds the fifth, the mount point.
  for (int i = 0; i < 5; ++i) {
    if (!(fields >> field)) return false;
    if (i == 2 && !ParseDevice(field, dev)) return false;
  }
  *mount_point = Unescape(field);
  // The number of optional fields varies, so the type is found by the lone "-" before it, not by
  // position.
  while (fields >> field) {
    if (field == "-") return static_cast<bool>(fields >> *type);
  }
  return false;
}

}  // namespace

bool MountTable::IsPseudoFileSystem(std::string_view type) { return IsOneOf(type, kPseudoTypes); }

MountTable MountTable::Parse(std::string_view mountinfo, Identify identify) {
  MountTable table;
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  std::string mount_point;
  std::string type;
  std::uint64_t mounted_dev = 0;
  while (std::getline(lines, line)) {
    if (!ParseLine(line, &mount_point, &mounted_dev, &type)) continue;
    // Noted before the checks below, so that the device mounted at "/" counts too, although it
    // gets no entry under a parent.
    if (IsOneOf(type, kOneDeviceTypes)) table.one_device_.push_back(mounted_dev);
    const std::size_t slash = mount_point.rfind('/');
    if (slash == std::string::npos || slash + 1 == mount_point.size()) continue;  // the root has no parent
    FileIdentity parent;
    // "/dev/pts" splits into parent "/dev" and name "pts"; for "/proc" the part before the slash
    // is empty, so "/" is named outright.
    if (!identify(slash == 0 ? "/" : mount_point.substr(0, slash), &parent)) continue;
    auto& points = table.by_parent_[parent];
    // Must go with every key added: HasMountsIn denies a directory whose bit is missing without
    // looking in the map.
    table.parent_inodes_ |= InodeBit(parent.ino);
    MountPoint point{mount_point.substr(slash + 1), IsPseudoFileSystem(type), mounted_dev};
    // A later mount on the same point hides the earlier one.
    bool replaced = false;
    for (MountPoint& existing : points) {
      if (existing.name == point.name) {
        existing = point;
        replaced = true;
      }
    }
    if (!replaced) points.push_back(std::move(point));
  }
  // KeepsOneDevice searches by halves and needs the order; duplicates do no harm.
  std::sort(table.one_device_.begin(), table.one_device_.end());
  return table;
}

bool MountTable::KeepsOneDevice(std::uint64_t dev) const {
  return std::binary_search(one_device_.begin(), one_device_.end(), dev);
}

MountTable MountTable::FromHost() { return Parse(HostMountinfo(), IdentifyOnHost); }

// The pointer leads into the table and is good only until that table is replaced or destroyed.
const MountTable::MountPoint* MountTable::Find(const FileIdentity& directory, std::string_view name) const {
  const auto found = by_parent_.find(directory);
  if (found == by_parent_.end()) return nullptr;
  for (const MountPoint& point : found->second) {
    if (point.name == name) return &point;
  }
  return nullptr;
}

LateMounts LateMounts::OnHost() { return LateMounts(HostMountinfo, IdentifyOnHost); }

bool LateMounts::IsNewPseudoRoot(const MountTable& known, const FileIdentity& parent, std::string_view name,
                                 std::uint64_t dev) {
  if (dev == parent.dev) return false;
  const MountTable::MountPoint* at_start = known.Find(parent, name);
  if (at_start != nullptr && at_start->dev == dev) return false;  // decided when the parent was listed
  std::string text = read_text_();
  if (text != text_) {
    latest_ = MountTable::Parse(text, identify_);
    // Stored only after the parse succeeded: had it thrown, the next call would still see a
    // changed text and parse again.
    text_ = std::move(text);
  }
  const MountTable::MountPoint* now = latest_.Find(parent, name);
  // The device must match as well, since the mount now at that name may not be the one the
  // directory was found on.
  return now != nullptr && now->pseudo && now->dev == dev;
}

}  // namespace dirgauge
