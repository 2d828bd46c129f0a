// Reading directories ahead of the scan. The scan is single-threaded and
// depth first; while it works on one directory, a pool of worker threads
// reads and stats the directories it will ask for next, in the order it will
// ask for them, so that it rarely waits for the host.
//
// Every directory is opened relative to its parent's descriptor, which stays
// open until all of its subdirectories have been opened. Memory is bounded
// by a budget of listed entries waiting for the scan, descriptors by a share
// of the process's limit; a listing is freed as soon as the scan lets go of
// its directory. Without workers (one CPU) the scan reads every directory
// itself, through the same code.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/listing.h"

namespace dirgauge {

struct Directory {
  // Fixed once the directory exists.
  Directory* parent = nullptr;     // null for a base directory
  std::string host_name;           // its name in the parent
  std::size_t entry_index = 0;     // its entry in the parent's listing
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> above;  // a base's directories up to the root

  // Guarded by the read-ahead lock, but for what the scan reads without it:
  // a directory it finds read takes no lock, and neither does letting go of
  // one that nobody else can still see.
  enum class State { kQueued, kReading, kRead, kTaken };
  std::atomic<State> state{State::kQueued};
  bool reader_only = false;  // its parent's descriptor is gone: only the scan may read it
  bool cancelled = false;    // the scan passed it by while a worker was reading it
  bool released = false;     // the scan let go of it while a worker still used its descriptor
  bool identity_known = false;  // dev and ino come from the directory itself, not its parent's listing
  std::atomic<bool> in_queue{false};  // still on the stack of work (perhaps taken by the scan meanwhile)
  bool dead = false;         // forgotten, to be freed when it leaves the stack
  std::atomic<int> pins{0};  // workers opening a child through `fd`
  std::atomic<int> fd{-1};
  std::size_t unopened = 0;  // subdirectories not opened yet
  bool readable = false;
  Listing listing;
  std::vector<Directory*> children;  // directories the scan will enter, in listing order
  std::size_t next_child = 0;        // first child the scan has not asked for

  // Back to a new directory's state, keeping the storage of its containers.
  void Reset();
};

class ReadAhead {
 public:
  // `ancestors` holds the identities of the directories above the one being
  // read when it has mount points in it. Called on any thread, without the
  // lock.
  using Identities = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  using Indexes = std::vector<std::uint32_t>;

  // Reads a directory in the steps of ListEntries (list: false when the
  // directory cannot be read) and FinishEntries (finish: also names the
  // entries); the statx calls between them are shared out by the read-ahead.
  struct Reader {
    std::function<bool(int fd, Directory& dir, const Identities& ancestors, std::vector<char>& buffer, Indexes& to_stat)> list;
    std::function<void(int fd, Directory& dir, const Identities& ancestors, const Indexes& to_stat)> finish;
  };

  // Whether the scan will enter the entry (as its rule for subdirectories says).
  using WillEnter = std::function<bool(const Listing& listing, const ListedEntry& entry)>;

  // Whether the directory (dev, ino) has mount points in it, so that its
  // reader needs to know the directories above it.
  using HasMounts = std::function<bool(std::uint64_t dev, std::uint64_t ino)>;

  ReadAhead(Reader reader, WillEnter will_enter, HasMounts has_mounts);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // A base directory the caller opened: read here and now, and owned by the
  // scan until Release.
  Directory* TakeBase(int fd, std::uint64_t dev, std::uint64_t ino);

  // The subdirectory at `entry_index` of `parent`, the scan's innermost
  // directory: read ahead, or read now. Owned by the scan until Release.
  // Its `readable` says whether the host let it be read.
  Directory* TakeChild(Directory* parent, std::size_t entry_index);

  // The scan is done with `dir`, and with everything read ahead below it.
  void Release(Directory* dir);

  // A descriptor of `dir` (taken by the scan), reopened if it was given up;
  // -1 when the directory cannot be reached again.
  int DescriptorOf(Directory* dir);

 private:
  void Work();
  Directory* PickWork();
  int Read(Directory* dir, int parent_fd, const Identities& ancestors, std::vector<char>& buffer, Indexes& to_stat,
           Indexes& children);
  bool ReadOpen(int fd, Directory* dir, const Identities& ancestors, std::vector<char>& buffer, Indexes& to_stat);
  void FindChildren(const Directory* dir, Indexes& children) const;
  Directory* NewDirectory();
  void Recycle(Directory* dir);
  Directory* Took(Directory* dir);
  bool ReleaseQuietly(Directory* dir);
  struct StatJob;
  void StatShared(int fd, Listing& listing, const Indexes& to_stat);
  StatJob* JobToHelp();
  static void RunChunks(StatJob& job);
  void Publish(Directory* dir, int fd, const Indexes& child_entries);
  void Forget(Directory* dir);
  void ForgetChild(Directory* child);
  void CloseDescriptor(Directory* dir);
  void ChildOpened(Directory* parent);
  void LimitScanDescriptors();
  void GiveUpDescriptors();
  Identities AncestorsOf(const Directory* dir) const;
  int Reopen(Directory* dir);
  void RescanFrom(const Directory* dir);
  void WakeWorkers(std::size_t pieces);

  Reader reader_;
  WillEnter will_enter_;
  HasMounts has_mounts_;
  std::size_t worker_descriptors_ = 0;  // limit for workers
  std::size_t scan_descriptors_ = 0;    // limit for the scan's own directories

  std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable read_done_;
  bool stopping_ = false;
  std::atomic<bool> paused_{false};  // the budget was full; workers rest until half is used
  std::vector<Directory*> queue_;  // work, the scan's next directory last
  std::vector<StatJob*> jobs_;     // large directories whose statx calls are shared out
  std::condition_variable job_done_;
  Directory* awaited_ = nullptr;   // the directory the scan waits for
  std::atomic<std::size_t> buffered_entries_{0};
  std::size_t open_descriptors_ = 0;
  std::vector<Directory*> taken_;  // the scan's directories, outermost first
  std::size_t evict_from_ = 1;     // taken_ before it hold no descriptor (but the base)
  std::vector<Directory*> spare_;   // recycled directories
  std::vector<Directory*> released_;  // let go by the scan, not yet handed back to spare_
  std::vector<char> scan_buffer_;
  Indexes scan_to_stat_;
  Indexes scan_children_;
  std::vector<std::thread> workers_;
};

}  // namespace dirgauge
