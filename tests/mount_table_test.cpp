// The mount table read from mountinfo text, with the directories above the
// mount points looked up in a made-up host instead of the real one.
#include "platform/posix/read_ahead/system/mount_table.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <map>
#include <string>

namespace dirgauge {
namespace {

// The directories of the made-up host that mount points may lie in, by
// identity. "/gone" is not among them: its mount point's parent
// cannot be found.
const std::map<std::string, FileIdentity> kHost = {
    {"/", {makedev(8, 1), 2}},
    {"/mnt", {makedev(8, 1), 100}},
    {"/home", {makedev(8, 1), 200}},
    {"/mnt/data", {makedev(8, 17), 2}},
};

bool IdentifyInHost(const std::string& path, FileIdentity* identity) {
  const auto found = kHost.find(path);
  if (found == kHost.end()) return false;
  *identity = found->second;
  return true;
}

// Fields: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER.
const char* const kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid shared:2 master:7 - sysfs sysfs rw\n"
    "30 22 8:17 / /mnt/data rw,relatime - ext4 /dev/vdb rw\n"
    "31 30 0:45 / /mnt/data/cg rw - cgroup2 none rw\n"
    "32 22 0:40 / /mnt/my\\040disk rw - vfat /dev/vdc rw\n"
    "33 22 0:41 / /mnt/tab\\011new\\012back\\134slash rw - tmpfs tmpfs rw\n"
    "34 22 0:42 / /mnt/ends\\040 rw - tmpfs tmpfs rw\n"
    // Binds: a subtree of the root's file system, and the kernel's /proc.
    "35 22 8:1 /srv/export /home/view rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "36 22 0:21 / /mnt/procview rw master:12 - proc proc rw\n"
    // A plain file system mounted over a proc mount point, and the reverse.
    "37 22 0:50 / /mnt/over rw - proc proc rw\n"
    "38 37 0:51 / /mnt/over rw - tmpfs tmpfs rw\n"
    "39 22 0:52 / /mnt/under rw - tmpfs tmpfs rw\n"
    "40 39 0:53 / /mnt/under rw - sysfs sysfs rw\n"
    // Lines that say nothing usable.
    "41 22 0:54 / /gone/away rw - tmpfs tmpfs rw\n"
    "42 22 x:y / /mnt/baddev rw - tmpfs tmpfs rw\n"
    "43 22 0:55 / /mnt/nodash rw tmpfs tmpfs rw\n"
    "44 22 0:56\n"
    "\n";

TEST(MountTableTest, FindsEachMountPointInItsParentAsWhatIsMountedThere) {
  const MountTable table = MountTable::Parse(kMountinfo, IdentifyInHost);
  struct Case {
    const char* what;
    std::string parent;
    std::string name;
    bool found;
    bool pseudo;
    std::uint64_t dev;
  };
  const Case cases[] = {
      {"a kernel file system below the root", "/", "proc", true, true, makedev(0, 21)},
      {"optional fields before the dash", "/", "sys", true, true, makedev(0, 22)},
      {"a disk", "/mnt", "data", true, false, makedev(8, 17)},
      {"in a directory of another mount", "/mnt/data", "cg", true, true, makedev(0, 45)},
      {"a blank written as \\040", "/mnt", "my disk", true, false, makedev(0, 40)},
      {"a tab, a newline and a backslash", "/mnt", "tab\tnew\nback\\slash", true, false, makedev(0, 41)},
      {"an escape at the end of the name", "/mnt", "ends ", true, false, makedev(0, 42)},
      {"an escaped name is not found as written", "/mnt", "my\\040disk", false, false, 0},
      {"a bind of a subtree is what it binds", "/home", "view", true, false, makedev(8, 1)},
      {"a bind of /proc is proc", "/mnt", "procview", true, true, makedev(0, 21)},
      {"a plain file system over a proc mount", "/mnt", "over", true, false, makedev(0, 51)},
      {"a kernel file system over a plain one", "/mnt", "under", true, true, makedev(0, 53)},
      {"a parent the host cannot find", "/gone", "away", false, false, 0},
      {"a device that is no MAJOR:MINOR", "/mnt", "baddev", false, false, 0},
      {"no dash before the type", "/mnt", "nodash", false, false, 0},
      {"no mount of that name", "/mnt", "other", false, false, 0},
      {"the root is no entry of anything", "/", "", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A parent the host cannot find is looked for where an unchecked lookup
    // would have filed it: under device 0, inode 0.
    FileIdentity parent;
    IdentifyInHost(c.parent, &parent);
    const MountTable::MountPoint* point = table.Find(parent, c.name);
    ASSERT_EQ(point != nullptr, c.found);
    if (point == nullptr) continue;
    EXPECT_EQ(point->name, c.name);
    EXPECT_EQ(point->pseudo, c.pseudo);
    EXPECT_EQ(point->dev, c.dev);
  }
}

// The scan asks per directory whether anything is mounted in it at all, so
// that most directories cost no lookup by name.
TEST(MountTableTest, KnowsWhichDirectoriesHoldMountPoints) {
  const MountTable table = MountTable::Parse(kMountinfo, IdentifyInHost);
  EXPECT_TRUE(table.HasMountsIn({makedev(8, 1), 2}));      // /
  EXPECT_TRUE(table.HasMountsIn({makedev(8, 1), 100}));    // /mnt
  EXPECT_TRUE(table.HasMountsIn({makedev(8, 17), 2}));     // /mnt/data
  EXPECT_FALSE(table.HasMountsIn({makedev(8, 1), 300}));   // a directory without mounts
  EXPECT_FALSE(table.HasMountsIn({makedev(8, 17), 100}));  // the inode of /mnt on another device

  const MountTable empty = MountTable::Parse("", IdentifyInHost);
  EXPECT_FALSE(empty.HasMountsIn({makedev(8, 1), 2}));
  EXPECT_EQ(empty.Find({makedev(8, 1), 2}, "proc"), nullptr);
}

// Mounts made after the table was read. The host's table is asked again
// only for a directory on a device of its own that the table does not know
// there.
TEST(MountTableTest, LateMountsAreLookedUpOnlyForAnUnknownDevice) {
  const std::string late_proc = "50 22 0:60 / /mnt/late rw - proc proc rw\n";
  const std::string late_disk = "51 22 8:33 / /mnt/disk rw - ext4 /dev/vdd rw\n";
  std::string host_text = kMountinfo;
  int reads = 0;
  LateMounts late(
      [&] {
        ++reads;
        return host_text;
      },
      IdentifyInHost);
  const MountTable known = MountTable::Parse(kMountinfo, IdentifyInHost);
  const std::uint64_t disk = makedev(8, 1);
  struct Case {
    const char* what;
    std::string mounted_now;  // added to the host's table before the question
    FileIdentity parent;
    const char* name;
    std::uint64_t dev;
    bool pseudo_root;
    int reads;  // of the host's table, all cases so far
  };
  const Case cases[] = {
      {"a directory on its parent's device", "", {disk, 100}, "plain", disk, false, 0},
      {"a mount the table knew from the start", "", {disk, 100}, "data", makedev(8, 17), false, 0},
      {"a pseudo root the table knew from the start", "", {disk, 2}, "proc", makedev(0, 21), false, 0},
      {"proc mounted since", late_proc, {disk, 100}, "late", makedev(0, 60), true, 1},
      {"asked again, the table unchanged", "", {disk, 100}, "late", makedev(0, 60), true, 2},
      {"a disk mounted since", late_disk, {disk, 100}, "disk", makedev(8, 33), false, 3},
      {"another device than the table says is mounted there", "", {disk, 100}, "late", makedev(0, 61), false, 4},
      {"a device the table never lists (a subvolume)", "", {disk, 100}, "subvolume", makedev(0, 70), false, 5},
      {"a known mount point with another device on it now", "", {disk, 100}, "data", makedev(0, 60), false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_text += c.mounted_now;
    EXPECT_EQ(late.IsNewPseudoRoot(known, c.parent, c.name, c.dev), c.pseudo_root);
    EXPECT_EQ(reads, c.reads);
  }
}

// A directory not itself a mount point takes its parent's device only on
// a file system that has one device per mount. A subvolume of btrfs, or a
// directory of an overlay, has a device of its own below the same mount: a
// scan that took the parent's would see it as a directory it has met
// already (the first subvolume's root has the inode of the top one's).
TEST(MountTableTest, OnlySomeFileSystemsKeepOneDevicePerMount) {
  const std::string mountinfo = std::string(kMountinfo) +
                                "45 22 0:57 / /mnt/pool rw - btrfs /dev/vde rw\n"
                                "46 22 0:58 / /mnt/layers rw - overlay overlay rw\n"
                                "47 22 8:49 / /mnt/old rw - ext3 /dev/vdf rw\n"
                                "48 22 8:65 / /mnt/big rw - xfs /dev/vdg rw\n";
  const MountTable table = MountTable::Parse(mountinfo, IdentifyInHost);
  struct Case {
    std::uint64_t dev;
    bool one_device;
  };
  const Case cases[] = {
      {makedev(8, 1), true},    // ext4, the root: mounted at no entry of anything, known all the same
      {makedev(8, 17), true},   // ext4
      {makedev(8, 49), true},   // ext3
      {makedev(8, 65), true},   // xfs
      {makedev(0, 41), true},   // tmpfs
      {makedev(0, 57), false},  // btrfs
      {makedev(0, 58), false},  // overlay
      {makedev(0, 40), false},  // vfat
      {makedev(0, 21), false},  // proc
      {makedev(9, 9), false},   // mounted nowhere the table says
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.KeepsOneDevice(c.dev), c.one_device) << major(c.dev) << ":" << minor(c.dev);
  }
  EXPECT_FALSE(MountTable::Parse("", IdentifyInHost).KeepsOneDevice(makedev(8, 1)));
}

TEST(MountTableTest, KernelFileSystemsAreThePseudoOnes) {
  for (const char* type :
       {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs", "securityfs", "pstore", "bpf",
        "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc", "autofs", "nsfs", "rpc_pipefs"}) {
    EXPECT_TRUE(MountTable::IsPseudoFileSystem(type)) << type;
  }
  for (const char* type : {"ext4", "tmpfs", "overlay", "nfs", "fuse.sshfs", "vfat", "", "Proc", "procfs"}) {
    EXPECT_FALSE(MountTable::IsPseudoFileSystem(type)) << type;
  }
}

}  // namespace
}  // namespace dirgauge
