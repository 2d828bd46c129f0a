// What both POSIX host flavours share: the search adapter, which serves the
// searches from whole-directory listings the read-ahead reads (search.cpp)
// and opens children through the search that found them (child_search.cpp),
// with typed paths resolved by TypedPaths, hard links counted once
// (links_once.h), a directory never entered twice on the path
// (path_guard.h) and search records kept for the next search
// (search_pool.h); standard output (standard_output.h); and the process
// services (process.cpp). A flavour decides how entries are named and which
// entry a typed name means (it is the EntryNaming its directories are read
// with), and how capacity, current directory and write errors are reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/open_searches.h"
#include "platform/platform.h"
#include "platform/posix/links_once.h"
#include "platform/posix/path_guard.h"
#include "platform/posix/read_ahead/read_ahead.h"
#include "platform/posix/read_ahead/system/listing.h"
#include "platform/posix/read_ahead/system/mount_table.h"
#include "platform/posix/search_pool.h"
#include "platform/posix/standard_output.h"
#include "platform/posix/typed_paths.h"
#include "platform/typed_path.h"

namespace dirgauge {

template <class Host>
struct RecordSearches;  // platform/record_searches.h

class HostPlatform : public Platform, public EntryNaming {
 public:
  // Writes are told in the flavour's terms by `translate`.
  explicit HostPlatform(WriteTranslation translate);
  ~HostPlatform() override;

  HostStatus Prepare() override;
  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override;
  int FindNext(ffblk* rec) override;
  void FindClose(ffblk* rec) override;
  HostStatus SearchStatus() override { return search_status_; }
  HandleKind KindOfHandle(int handle) override { return KindOfHostHandle(handle); }
  WriteOutcome Write(int handle, const char* data, std::size_t size) override {
    return WriteAfterKeptBlocks(handle, data, size, translate_);
  }
  BlockOutput& ReportOutput() override { return report_output_; }
  std::size_t StackLeft() override;
  int RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) override;
  [[noreturn]] void Exit(int status) override;

  // Makes `signal` arrive as a failed call instead of ending the process.
  static void IgnoreSignal(int signal);

 protected:
  // Reads and names the entries of the directory `dir_fd`, through a
  // descriptor of its own: `dir_fd` may be open only to pass through.
  bool ReadNamed(int dir_fd, Listing& listing) { return reader_.ReadNamed(dir_fd, listing, buffer_); }

  // Ends every search and stops the workers reading ahead. A flavour's
  // destructor calls it first: until then a worker may still be naming the
  // entries of a directory nobody will ask for, through the flavour.
  void StopReadingAhead();

  // Remembers the text CurrentDirectory handed out, so that a search of it
  // starts in the working directory itself whatever its host names are.
  void RememberCurrentDirectory(const std::string& shown) { typed_paths_.RememberCurrentDirectory(shown); }

 private:
  struct Search;
  friend struct RecordSearches<HostPlatform>;

  template <typename SearchStep>
  int KeepingFailureAsStatus(const SearchStep& step);
  int HandOutFirst(Search* search, ffblk* rec, unsigned attrib);
  void PrepareReadAhead();
  Search* Open(Search* parent, std::string_view dir, std::string_view typed_dir);
  void EnterPath(Search* search);
  Directory* OpenUnforeseenChild(Search* parent, const ListedEntry& entry);
  Directory* OpenTyped(std::string_view typed_dir);
  Directory* TakeOpened(const Opened& opened);
  void KeepFailure(HostStatus status);
  int NextEntry(Search* search, ffblk* rec);
  bool TakeEnteredChild(Search* search, std::size_t index);
  void DropTakenChild(Search* search);
  void Release(Search* search);

  WriteTranslation translate_;
  GatheringOutput report_output_{translate_};
  RecordPool<Search> searches_;  // outlives every search
  MountTable mounts_;
  DirectoryReader reader_{mounts_, *this};
  LateMounts late_mounts_ = LateMounts::OnHost();  // the scan's alone
  std::unique_ptr<ReadAhead> read_ahead_;
  OpenSearches<Search> open_;
  TypedPaths typed_paths_{reader_, *this};
  std::vector<char> buffer_;  // the flavour's, for ReadNamed

  HostStatus search_status_ = HostStatus::kOk;
  LinksCountedOnce links_;
  PathGuard path_;
};

}  // namespace dirgauge
