/*
 * Plays a drive, its searches and its output handles from maps the test fills. Directories are
 * keyed by path with backslashes and no trailing separator, and each holds its entries in the
 * order they were added. A search is a heap object tied to the caller's record and listed in
 * `searches_` until released, which is how leaks become visible. Direct writes and the report
 * output both end in WriteNow, where size limits and planned failures apply.
 */
#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/record_searches.h"
#include "platform/search_pattern.h"
#include "platform/typed_path.h"

namespace dirgauge {

namespace {

// Paths are kept with "\" between components; either separator reaches
// them, as on the hosts.
std::string WithBackslashes(std::string_view path) {
  std::string kept(path);
  std::replace_if(kept.begin(), kept.end(), IsSeparator, '\\');
  return kept;
}

}  // namespace

MemoryPlatform::~MemoryPlatform() {
  for (Search* search : searches_) delete search;
}

// Indexing creates an empty listing if there is none and keeps one already filled.
void MemoryPlatform::AddRoot(std::string_view path) { directories_[WithBackslashes(path)]; }

void MemoryPlatform::AddDirectory(std::string_view path, std::uint8_t attrib) {
  AddEntry(path, {"", 0, attrib});
  // Without a key of its own, an empty directory would look like a missing one to Start.
  directories_[WithBackslashes(path)];
}

void MemoryPlatform::AddFile(std::string_view path, std::int64_t size, std::uint8_t attrib) {
  AddEntry(path, {"", size, attrib});
}

// "C:\DOS\EDIT.COM" becomes the entry EDIT.COM in the list of "C:\DOS", which is created if
// absent. The path needs a separator. Adding a path twice lists it twice.
void MemoryPlatform::AddEntry(std::string_view path, Entry entry) {
  const std::string kept = WithBackslashes(path);
  const std::size_t separator = kept.rfind('\\');
  entry.name = kept.substr(separator + 1);
  directories_[kept.substr(0, separator)].push_back(std::move(entry));
}

void MemoryPlatform::FailWrites(int handle, std::size_t after, int error) { failures_[handle] = {after, error}; }

// Every search takes a record of its own here, so that a test sees every
// record a caller failed to close.
int MemoryPlatform::FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) {
  std::string_view typed_dir;
  if (!DirectoryOfPattern(pattern, &typed_dir)) {
    FindClose(rec);
    return 1;
  }
  // The last character is the separator, which the keys lack.
  return Start(WithBackslashes(typed_dir.substr(0, typed_dir.size() - 1)), rec, attrib);
}

// Closes whatever search the record still holds before giving it a new one. The new search is
// attached before the directory is looked up, so even a failed start counts as open until the
// record is closed.
int MemoryPlatform::Start(std::string dir, ffblk* rec, unsigned attrib) {
  FindClose(rec);
  auto* search = new Search{std::move(dir), 0, attrib};
  searches_.push_back(search);
  rec->ff_reserved = search;
  if (directories_.find(search->dir) == directories_.end()) return 1;
  return NextEntry(search, rec);
}

int MemoryPlatform::FindNext(ffblk* rec) { return RecordSearches<MemoryPlatform>::Next(*this, rec); }

void MemoryPlatform::FindClose(ffblk* rec) { RecordSearches<MemoryPlatform>::Close(*this, rec); }

// Unlisted before it is freed, so the destructor can't delete it again.
void MemoryPlatform::Release(Search* search) {
  std::erase(searches_, search);
  delete search;
}

// The position is an index, so entries added during a search are still found. It moves past
// entries the mask hides as well.
int MemoryPlatform::NextEntry(Search* search, ffblk* rec) {
  const auto directory = directories_.find(search->dir);
  if (directory == directories_.end()) return 1;
  const std::vector<Entry>& entries = directory->second;
  while (search->next < entries.size()) {
    const Entry& entry = entries[search->next++];
    if (!SearchShows(search->mask, entry.attrib)) continue;
    FillRecord(rec, entry.size, entry.attrib, entry.name);
    return 0;
  }
  return 1;
}

bool MemoryPlatform::CurrentDirectory(std::string* path) {
  if (!current_) return false;
  *path = *current_;
  return true;
}

bool MemoryPlatform::DiskFree(int drive, dfree* out) {
  if (drive != 0 || !capacity_) return false;
  *out = *capacity_;
  return true;
}

WriteOutcome MemoryPlatform::Write(int handle, const char* data, std::size_t size) {
  // Held report bytes go out first, so that output keeps the order in which it was produced.
  SendAllHeld();
  return WriteNow(handle, data, size);
}

void MemoryPlatform::SendAllHeld() {
  while (report_output_.Kept() > 0) {
    const Delivery delivery = report_output_.Flush();
    // A flush that fails or sends nothing would repeat forever, so what is left is dropped.
    if (delivery.error != 0 || delivery.sent == 0) report_output_.Drop();
  }
}

// `after` counts all bytes the handle has taken so far. With 100 allowed and 90 taken, a write of
// 20 takes 10 and returns the error; the next takes 0. A write ending exactly at 100 still
// succeeds. The per-write cap applies first, so a capped write may stay below the failure point.
WriteOutcome MemoryPlatform::WriteNow(int handle, const char* data, std::size_t size) {
  std::string& output = output_[handle];
  std::size_t taken = std::min(size, most_per_write_);
  int error = 0;
  const auto failure = failures_.find(handle);
  if (failure != failures_.end() && output.size() + taken > failure->second.after) {
    taken = failure->second.after > output.size() ? failure->second.after - output.size() : 0;
    error = failure->second.error;
  }
  output.append(data, taken);
  writes_[handle].push_back(taken);
  return {taken, error};
}

HandleKind MemoryPlatform::KindOfHandle(int) { return kind_; }

}  // namespace dirgauge
