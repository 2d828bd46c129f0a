// A complete platform in memory, for tests: the test decides every entry,
// its order and attributes, the capacity, the current directory, what kind
// standard output is and when writes fail. Paths are plain strings named as
// the scan names them ("C:", "C:\DOS", ...).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block_outputs.h"
#include "platform/platform.h"
#include "platform/record_searches.h"

namespace dirgauge {

class MemoryPlatform final : public Platform {
 public:
  // What Exit throws, so that a test sees how a run ended.
  struct ExitCalled {
    int status;
  };

  MemoryPlatform() = default;
  // Frees the searches a run left open when it stopped in the middle.
  ~MemoryPlatform() override;

  // A directory with no parent, such as "C:".
  void AddRoot(std::string_view path);
  // An entry of the directory before the last separator ("\" or "/") of
  // `path`, listed after the entries added before it. A directory entry
  // becomes searchable itself.
  void AddDirectory(std::string_view path, std::uint8_t attrib = FA_DIREC);
  void AddFile(std::string_view path, std::int64_t size, std::uint8_t attrib = FA_ARCH);

  void SetCurrentDirectory(std::optional<std::string> path) { current_ = std::move(path); }
  void SetCapacity(std::optional<dfree> capacity) { capacity_ = capacity; }
  void SetHandleKind(HandleKind kind) { kind_ = kind; }
  // From the `after`th byte on, writes to `handle` fail: they take what fits
  // and report `error` (0: a short count without an error).
  void FailWrites(int handle, std::size_t after, int error);
  // The report output keeps up to `bytes` (0, as at the start: none), as a
  // host that writes several blocks at once does.
  void HoldUpTo(std::size_t bytes) { report_output_.SetCapacity(bytes); }
  // Every write takes at most `bytes`, as a pipe or a slow device may.
  void TakeAtMost(std::size_t bytes) { most_per_write_ = bytes; }

  const std::string& Output(int handle) { return output_[handle]; }
  // Sizes of the single writes to `handle`, in order.
  const std::vector<std::size_t>& Writes(int handle) { return writes_[handle]; }
  std::size_t OpenSearches() const { return searches_.size(); }

  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override;
  int FindNext(ffblk* rec) override;
  void FindClose(ffblk* rec) override;
  bool CurrentDirectory(std::string* path) override;
  bool DiskFree(int drive, dfree* out) override;
  WriteOutcome Write(int handle, const char* data, std::size_t size) override;
  BlockOutput& ReportOutput() override { return report_output_; }
  HandleKind KindOfHandle(int handle) override;
  std::string ErrorText(int error) override { return "error " + std::to_string(error); }
  std::size_t StackLeft() override { return SIZE_MAX; }
  int RunWithStack(std::size_t, const std::function<int()>& body) override { return body(); }
  [[noreturn]] void Exit(int status) override {
    SendAllHeld();
    throw ExitCalled{status};
  }

 private:
  friend struct RecordSearches<MemoryPlatform>;

  struct Entry {
    std::string name;
    std::int64_t size;
    std::uint8_t attrib;
  };
  struct Search {
    std::string dir;
    std::size_t next;
    unsigned mask;
  };
  struct WriteFailure {
    std::size_t after;
    int error;
  };

  void AddEntry(std::string_view path, Entry entry);
  int Start(std::string dir, ffblk* rec, unsigned attrib);
  WriteOutcome WriteNow(int handle, const char* data, std::size_t size);
  void SendAllHeld();
  int NextEntry(Search* search, ffblk* rec);
  void Release(Search* search);

  std::map<std::string, std::vector<Entry>, std::less<>> directories_;
  std::optional<std::string> current_ = "C:\\";
  std::optional<dfree> capacity_;
  HandleKind kind_ = HandleKind::kFileOrPipe;
  std::map<int, std::string> output_;
  std::map<int, std::vector<std::size_t>> writes_;
  std::map<int, WriteFailure> failures_;
  std::size_t most_per_write_ = SIZE_MAX;
  KeepingOutput report_output_{0, [this](const char* data, std::size_t size) { return WriteNow(1, data, size); }};
  std::vector<Search*> searches_;
};

}  // namespace dirgauge
