/*
 * Plays the host from memory: a map from directory path to entry list serves the searches, and a
 * string for each handle collects what is written. FindFirst ties a heap-allocated Search to the
 * caller's record, Next moves that search through the list, and FindClose frees it. Output passes
 * through WriteNow, where a planned failure can cut it short; text held by Gather goes through it
 * as well, ahead of any direct Write.
 */
#include "platform/memory_platform.h"

#include <algorithm>
#include <cstring>

namespace dirgauge {

MemoryPlatform::~MemoryPlatform() {
  // Frees the searches still open; FindClose takes its own off the list first, so none is deleted
  // twice.
  for (Search* search : searches_) delete search;
}

void MemoryPlatform::AddRoot(std::string_view path) { directories_[std::string(path)]; }

void MemoryPlatform::AddDirectory(std::string_view path, std::uint8_t attrib) {
  AddEntry(path, {"", 0, attrib});
  // Gives the directory a list of its own, even if empty; without one FindFirst would return 1 for
  // it.
  directories_[std::string(path)];
}

void MemoryPlatform::AddFile(std::string_view path, std::int64_t size, std::uint8_t attrib) {
  AddEntry(path, {"", size, attrib});
}

void MemoryPlatform::AddEntry(std::string_view path, Entry entry) {
  // "C:\A\B.TXT" becomes the entry "B.TXT" in the list of "C:\A"; keys carry no trailing
  // separator, so the root's key is "C:".
  const std::size_t separator = path.rfind('\\');
  entry.name = std::string(path.substr(separator + 1));
  directories_[std::string(path.substr(0, separator))].push_back(std::move(entry));
}

void MemoryPlatform::FailWrites(int handle, std::size_t after, int error) { failures_[handle] = {after, error}; }

// Every search takes a record of its own here, so that a test sees every
// record a caller failed to close.
int MemoryPlatform::FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) {
  FindClose(rec);
  constexpr std::string_view kSuffix = "\\*.*";
  if (pattern.size() < kSuffix.size() || pattern.substr(pattern.size() - kSuffix.size()) != kSuffix) return 1;
  const std::string_view dir = pattern.substr(0, pattern.size() - kSuffix.size());
  auto* search = new Search{std::string(dir), 0, attrib};
  searches_.push_back(search);
  // Set before the directory is looked up, so a search that finds nothing still holds a record the
  // caller has to close.
  rec->ff_reserved = search;
  if (directories_.find(dir) == directories_.end()) return 1;
  return Next(search, rec);
}

int MemoryPlatform::FindNext(ffblk* rec) {
  auto* search = static_cast<Search*>(rec->ff_reserved);
  return search == nullptr ? 1 : Next(search, rec);
}

void MemoryPlatform::FindClose(ffblk* rec) {
  auto* search = static_cast<Search*>(rec->ff_reserved);
  if (search == nullptr) return;
  std::erase(searches_, search);
  delete search;
  rec->ff_reserved = nullptr;
}

int MemoryPlatform::Next(Search* search, ffblk* rec) {
  const auto directory = directories_.find(search->dir);
  if (directory == directories_.end()) return 1;
  const std::vector<Entry>& entries = directory->second;
  // For mask 39 this leaves 16, which keeps directories out. For mask 16 it leaves 6, so plain
  // files still come through and the caller has to check FA_DIREC.
  const unsigned excluded = ~search->mask & (FA_HIDDEN | FA_SYSTEM | FA_DIREC);
  while (search->next < entries.size()) {
    const Entry& entry = entries[search->next++];
    if ((entry.attrib & excluded) != 0) continue;
    rec->ff_fsize = entry.size;
    rec->ff_attrib = entry.attrib;
    std::memcpy(rec->ff_name, entry.name.c_str(), entry.name.size() + 1);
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
  SendAllHeld();
  return WriteNow(handle, data, size);
}

bool MemoryPlatform::Gather(const char* data, std::size_t size) {
  // Subtracting avoids overflow in a sum, and the min keeps the result from wrapping below zero:
  // with a limit of 100 and 70 held, a block of 40 is refused.
  if (hold_limit_ - std::min(hold_limit_, held_.size()) < size) return false;
  held_.append(data, size);
  return true;
}

WriteOutcome MemoryPlatform::SendGathered() {
  const WriteOutcome outcome = WriteNow(1, held_.data(), held_.size());
  held_.erase(0, outcome.written);
  return outcome;
}

void MemoryPlatform::SendAllHeld() {
  while (!held_.empty()) {
    const WriteOutcome outcome = SendGathered();
    // Dropping the rest after an error or a write that took nothing is what ends this loop.
    if (outcome.error != 0 || outcome.written == 0) held_.clear();
  }
}

WriteOutcome MemoryPlatform::WriteNow(int handle, const char* data, std::size_t size) {
  std::string& output = output_[handle];
  std::size_t taken = size;
  int error = 0;
  const auto failure = failures_.find(handle);
  // The limit counts all bytes the handle has taken so far: with a limit of 100 and 80 already
  // out, a write of 50 takes 20 and reports the error. A write that ends exactly at the limit
  // succeeds.
  if (failure != failures_.end() && output.size() + size > failure->second.after) {
    taken = failure->second.after > output.size() ? failure->second.after - output.size() : 0;
    error = failure->second.error;
  }
  output.append(data, taken);
  writes_[handle].push_back(taken);
  return {taken, error};
}

HandleKind MemoryPlatform::KindOfHandle(int) { return kind_; }

}  // namespace dirgauge
