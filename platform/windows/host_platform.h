// What both Windows host flavours share: searches served from one host
// directory search per directory (FindFirstFileExW, read whole), children
// found through the search that named them, typed paths read by the host
// itself, standard output and error, and the process services. A flavour
// decides how entries are named, and how capacity, current directory and
// write errors are reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block_outputs.h"
#include "platform/open_searches.h"
#include "platform/platform.h"
#include "platform/windows/output.h"

namespace dirgauge {

// One entry of a host directory.
struct WinEntry {
  std::wstring host_name;   // as the host has it
  std::wstring host_short;  // the host's 8.3 name; empty where it has none or was not asked for
  std::string shown;        // the name searches hand out (UTF-8)
  std::int64_t size = 0;    // bytes of data; 0 for directories
  std::uint8_t attrib = 0;  // Attribute bits
};

template <class Host>
struct RecordSearches;  // platform/record_searches.h

class WinHostPlatform : public Platform {
 public:
  // `short_names`: ask the host for every entry's 8.3 name as well.
  explicit WinHostPlatform(bool short_names);
  ~WinHostPlatform() override;

  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override;
  int FindNext(ffblk* rec) override;
  void FindClose(ffblk* rec) override;
  HandleKind KindOfHandle(int handle) override { return Output(handle).Kind(); }
  BlockOutput& ReportOutput() override { return report_output_; }
  std::size_t StackLeft() override;
  int RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) override;
  [[noreturn]] void Exit(int status) override;

 protected:
  // Gives every entry the name searches show for it; may drop an entry the
  // edition has no name for.
  virtual void NameEntries(std::vector<WinEntry>& entries) = 0;

  // Reads and names the entries of the host directory `host_dir` (extended
  // length, ending in a backslash), which it extends for the host's call and
  // gives back as it was. False when the host cannot search it.
  bool ListDirectory(std::wstring& host_dir, std::vector<WinEntry>& entries);

  // Remembers the text CurrentDirectory handed out and the host directory
  // it stands for, so that a search of it starts in the working directory
  // itself whatever its names look like in the report.
  void RememberCurrentDirectory(const std::string& shown, const std::wstring& host_dir) {
    current_shown_ = shown;
    current_host_ = host_dir;
  }

  WinOutput& Output(int handle);

  // The host's message for one of its error codes, as UTF-8 on one line.
  static std::string HostErrorText(int error);

 private:
  struct Search;
  friend struct RecordSearches<WinHostPlatform>;

  Search* Open(Search* parent, std::string_view dir, std::string_view typed_dir);
  std::wstring& HostPathOf(const Search* search);
  int HandOutFirst(Search* search, ffblk* rec, unsigned attrib);
  std::wstring HostDirectoryOfTyped(std::string_view typed_dir) const;
  int NextEntry(Search* search, ffblk* rec);
  void Release(Search* search);

  bool short_names_;
  OpenSearches<Search> open_;
  std::wstring host_path_;  // the host directory of host_path_of_
  const Search* host_path_of_ = nullptr;
  std::string current_shown_;
  std::wstring current_host_;
  std::unique_ptr<WinOutput> outputs_[3];
  // Each block goes to the host at once: nothing may wait for a Ctrl-C to
  // end the process.
  KeepingOutput report_output_{0, [this](const char* data, std::size_t size) { return Write(1, data, size); }};
};

}  // namespace dirgauge
