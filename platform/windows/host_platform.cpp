#include "platform/windows/host_platform.h"

#include <windows.h>

#include <cstring>

#include "platform/record_searches.h"
#include "platform/search_chain.h"
#include "platform/search_pattern.h"
#include "platform/windows/paths.h"
#include "platform/windows/text.h"

namespace dirgauge {

static_assert(FILE_ATTRIBUTE_READONLY == FA_RDONLY && FILE_ATTRIBUTE_HIDDEN == FA_HIDDEN &&
              FILE_ATTRIBUTE_SYSTEM == FA_SYSTEM && FILE_ATTRIBUTE_DIRECTORY == FA_DIREC &&
              FILE_ATTRIBUTE_ARCHIVE == FA_ARCH);

namespace {

// A file keeps the host's read-only, hidden, system and archive bits. A
// directory keeps only hidden and system: Windows marks folders read-only to
// say they are customised, and archive means nothing on a folder, so
// neither may keep the scan out. A directory that is a symbolic link, a
// junction or a mount point (a name-surrogate reparse point) is system, so
// the scan never follows it; so is one whose tag the search does not give,
// which might be any of them.
std::uint8_t AttributesOf(const WIN32_FIND_DATAW& data) {
  const DWORD host = data.dwFileAttributes;
  if ((host & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return static_cast<std::uint8_t>(host & (FA_RDONLY | FA_HIDDEN | FA_SYSTEM | FA_ARCH));
  }
  auto attrib = static_cast<std::uint8_t>(FA_DIREC | (host & (FA_HIDDEN | FA_SYSTEM)));
  const DWORD tag = data.dwReserved0;
  if ((host & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag))) {
    attrib |= FA_SYSTEM;
  }
  return attrib;
}

WinEntry EntryOf(const WIN32_FIND_DATAW& data) {
  WinEntry entry;
  entry.host_name = data.cFileName;
  entry.host_short = data.cAlternateFileName;
  entry.attrib = AttributesOf(data);
  if ((entry.attrib & FA_DIREC) == 0) {
    entry.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  }
  return entry;
}

}  // namespace

// One named by text keeps that text and the host directory it stands for,
// a child found through an open search its entry there (see ChainNamed).
struct WinHostPlatform::Search : ChainNamed<WinHostPlatform::Search> {
  Search* parent = nullptr;       // the search that found it; null for one named by text
  std::size_t entry = 0;          // its entry in the parent's
  std::string dir;                // the directory as the caller named it, when named by text
  std::wstring host_dir;          // the host's, when named by text: extended length, ending in a backslash
  std::size_t length = 0;         // of the whole text naming it
  std::size_t host_length = 0;    // of its whole host directory
  std::size_t open_children = 0;  // open searches whose parent this is
  bool readable = false;
  std::vector<WinEntry> entries;
  std::size_t next = 0;     // next entry to consider
  std::size_t current = 0;  // one past the entry handed out last
  unsigned mask = 0;

  std::string_view Name() const { return parent->entries[entry].shown; }
  std::string_view Text() const { return dir; }
  const std::wstring& HostName() const { return parent->entries[entry].host_name; }

  std::string_view HandedOutDirectoryName() const {
    if (!readable || current == 0 || (entries[current - 1].attrib & FA_DIREC) == 0) return {};
    return entries[current - 1].shown;
  }
};

// A drive without a medium fails the search quietly instead of asking the
// user to insert one.
WinHostPlatform::WinHostPlatform(bool short_names) : short_names_(short_names) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

WinHostPlatform::~WinHostPlatform() {
  while (!open_.Empty()) Release(open_.Innermost());
}

int WinHostPlatform::FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) {
  return RecordSearches<WinHostPlatform>::First(*this, pattern, rec, attrib);
}

int WinHostPlatform::FindNext(ffblk* rec) { return RecordSearches<WinHostPlatform>::Next(*this, rec); }

void WinHostPlatform::FindClose(ffblk* rec) { RecordSearches<WinHostPlatform>::Close(*this, rec); }

int WinHostPlatform::HandOutFirst(Search* search, ffblk* rec, unsigned attrib) {
  search->next = 0;
  search->mask = attrib;
  return NextEntry(search, rec);
}

// A child of an open search, the entry that search has just handed out, is
// reached through the host name that search holds: names shown with '?' or
// as 8.3 names, and names the host would read otherwise in a typed path
// (trailing dots, device names), are reached all the same. Anything else
// is the host's to read as typed.
WinHostPlatform::Search* WinHostPlatform::Open(Search* parent, std::string_view dir, std::string_view typed_dir) {
  auto* search = new Search;
  if (parent != nullptr) {
    search->parent = parent;
    search->entry = parent->current - 1;
    search->length = parent->length + 1 + search->Name().size();
    search->host_length = parent->host_length + search->HostName().size() + 1;
    ++parent->open_children;
  } else {
    search->dir = dir;
    search->length = dir.size();
    search->host_dir = HostDirectoryOfTyped(typed_dir);
    search->host_length = search->host_dir.size();
  }
  search->readable = search->host_length > 0 && ListDirectory(HostPathOf(search), search->entries);
  open_.Add(search, dir);
  return search;
}

// The host directory of `search`, in the one buffer that holds the
// directory of the search it was asked for last: searches nest, so that one
// is most often `search`'s parent, and one name added makes it; any other
// is built from the links.
std::wstring& WinHostPlatform::HostPathOf(const Search* search) {
  if (host_path_of_ == search) return host_path_;
  if (search->parent != nullptr && host_path_of_ == search->parent) {
    host_path_ += search->HostName();
    host_path_ += L'\\';
  } else {
    std::vector<const Search*> links;
    const Search* top = search;
    for (; top->parent != nullptr; top = top->parent) links.push_back(top);
    host_path_ = top->host_dir;
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      host_path_ += (*it)->HostName();
      host_path_ += L'\\';
    }
  }
  host_path_of_ = search;
  return host_path_;
}

// A typed directory is the host's to read (drive letters, UNC names, "..",
// letter case, 8.3 names), except the working directory as CurrentDirectory
// showed it, whose names might not read back.
std::wstring WinHostPlatform::HostDirectoryOfTyped(std::string_view typed_dir) const {
  std::string_view rest;
  if (!WithinShownDirectory(typed_dir, current_shown_, &rest)) return FullHostDirectory(WideFromUtf8(typed_dir));
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return current_host_;
  return FullHostDirectory(L".\\" + WideFromUtf8(rest));
}

// One host search reads the whole directory; both passes of the scan are
// served from what it read, and the host's handle is closed at once.
bool WinHostPlatform::ListDirectory(std::wstring& host_dir, std::vector<WinEntry>& entries) {
  host_dir += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(host_dir.c_str(), short_names_ ? FindExInfoStandard : FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  host_dir.pop_back();
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    entries.push_back(EntryOf(data));
  } while (FindNextFileW(find, &data));
  ::FindClose(find);
  NameEntries(entries);
  return true;
}

int WinHostPlatform::NextEntry(Search* search, ffblk* rec) {
  if (!search->readable) return 1;
  while (search->next < search->entries.size()) {
    const WinEntry& entry = search->entries[search->next++];
    if (!SearchShows(search->mask, entry.attrib)) continue;
    search->current = search->next;
    FillRecord(rec, entry.size, entry.attrib, entry.shown);
    return 0;
  }
  return 1;
}

void WinHostPlatform::Release(Search* search) {
  Search* parent = search->parent;
  open_.Remove(search, [&](Search* child) {
    child->dir = child->WholeText();
    child->host_dir = HostPathOf(child);
  });
  if (host_path_of_ == search) {
    host_path_of_ = parent;
    host_path_.resize(parent != nullptr ? parent->host_length : 0);
  }
  delete search;
}

WinOutput& WinHostPlatform::Output(int handle) {
  const std::size_t slot = handle == 1 || handle == 2 ? static_cast<std::size_t>(handle) : 0;
  if (!outputs_[slot]) outputs_[slot] = std::make_unique<WinOutput>(handle);
  return *outputs_[slot];
}

std::string WinHostPlatform::HostErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(error);
  return ShownHostName(message);
}

std::size_t WinHostPlatform::StackLeft() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  char here = 0;
  const auto position = reinterpret_cast<ULONG_PTR>(&here);
  if (low == 0) return SIZE_MAX;
  return position > low ? static_cast<std::size_t>(position - low) : 0;
}

namespace {

struct StackJob {
  const std::function<int()>* body;
  int result;
};

DWORD WINAPI RunStackJob(void* argument) {
  auto* job = static_cast<StackJob*>(argument);
  job->result = (*job->body)();
  return 0;
}

}  // namespace

// The stack is reserved, not committed: only the depth reached costs memory.
int WinHostPlatform::RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) {
  StackJob job{&body, 0};
  const HANDLE thread =
      CreateThread(nullptr, stack_bytes, RunStackJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  // Without a thread of its own the run still works, on the stack it has.
  if (thread == nullptr) return body();
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job.result;
}

// At once, like _exit: nothing of the process runs on, whatever thread
// calls it.
void WinHostPlatform::Exit(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace dirgauge
