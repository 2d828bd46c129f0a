// The Windows host as the DOS edition sees it: 8.3 names (the host's where
// the volume keeps them, else made by the 8.3 rule), the working directory in
// that form, the capacity in DOS drive geometry (16-bit cluster counts),
// failed writes as DOS error codes, and Ctrl-C ending the run at once.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/dos_host.h"
#include "platform/host.h"
#include "platform/short_names.h"
#include "platform/windows/host_platform.h"
#include "platform/windows/paths.h"
#include "platform/windows/text.h"

namespace dirgauge {

namespace {

BOOL WINAPI EndOnBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  TerminateProcess(GetCurrentProcess(), dos::kBreakStatus);
  return TRUE;
}

bool IsMediumFull(int host_error) { return host_error == ERROR_DISK_FULL || host_error == ERROR_HANDLE_DISK_FULL; }

int DosErrorOf(int host_error) {
  switch (host_error) {
    case ERROR_INVALID_HANDLE:
      return dos::kInvalidHandle;
    case ERROR_ACCESS_DENIED:
      return dos::kAccessDenied;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return dos::kBrokenPipe;
    case ERROR_WRITE_PROTECT:
      return dos::kWriteProtected;
    default:
      return dos::kGeneralFailure;
  }
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The size of a cluster of the current drive, the block the DOS geometry
// counts in.
std::uint64_t ClusterBytes() {
  DWORD sectors = 0;
  DWORD bytes = 0;
  DWORD free_clusters = 0;
  DWORD clusters = 0;
  if (!GetDiskFreeSpaceW(nullptr, &sectors, &bytes, &free_clusters, &clusters)) return dos::kSectorBytes;
  return std::max<std::uint64_t>(std::uint64_t{sectors} * bytes, dos::kSectorBytes);
}

class WinHost16Platform final : public WinHostPlatform {
 public:
  WinHost16Platform() : WinHostPlatform(true) { SetConsoleCtrlHandler(EndOnBreak, TRUE); }

  // Each component as a search of its parent names it. Where a parent
  // cannot be searched the names below it cannot be told, and the run takes
  // the root of the drive, the DOS edition's answer for a directory it
  // cannot tell.
  bool CurrentDirectory(std::string* path) override {
    std::wstring host;
    if (!WorkingDirectory(&host)) return false;
    const SplitPath split = SplitWorkingDirectory(host);
    const std::string root = ShownHostName(split.root) + '\\';
    std::string shown = root;
    std::wstring host_dir = ExtendedLength(split.root + L'\\');
    for (const std::wstring& component : split.components) {
      const WinEntry* entry = nullptr;
      std::vector<WinEntry> entries;
      if (ListDirectory(host_dir, entries)) entry = EntryNamed(entries, component);
      if (entry == nullptr) {
        shown = root;
        host_dir = ExtendedLength(split.root + L'\\');
        break;
      }
      if (shown.size() > root.size()) shown += '\\';
      shown += entry->shown;
      host_dir += entry->host_name + L'\\';
    }
    *path = shown;
    RememberCurrentDirectory(shown, host_dir);
    return true;
  }

  bool DiskFree(int drive, dfree* out) override {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (drive != 0 || !GetDiskFreeSpaceExW(nullptr, &available, &total, nullptr)) return false;
    *out = dos::DiskGeometry(total.QuadPart, available.QuadPart, ClusterBytes());
    return true;
  }

  // A full medium behind a file or pipe shows as a short count, which the
  // report file turns into its disk-full error.
  WriteOutcome Write(int handle, const char* data, std::size_t size) override {
    WinOutput& output = Output(handle);
    const WriteOutcome outcome = output.Write(data, size);
    if (outcome.error == 0) return outcome;
    if (IsMediumFull(outcome.error) && output.Kind() == HandleKind::kFileOrPipe) return {outcome.written, 0};
    return {outcome.written, DosErrorOf(outcome.error)};
  }

  std::string ErrorText(int error) override { return "DOS error " + std::to_string(error); }

 protected:
  // The host's 8.3 name where it has one, else the one the 8.3 rule makes.
  // Both come from one assigner in directory order, so that a made name
  // never takes one the host gave an earlier entry.
  void NameEntries(std::vector<WinEntry>& entries) override {
    ShortNameAssigner names;
    std::size_t kept = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      WinEntry& entry = entries[index];
      if (entry.host_name == L"." || entry.host_name == L"..") {
        entry.shown = ShownHostName(entry.host_name);
      } else if (!entry.host_short.empty()) {
        entry.shown = ShownHostName(entry.host_short);
        names.Assign(entry.shown);
      } else {
        // An entry no 8.3 name is left for (it takes millions of colliding
        // names) cannot be shown by this edition, so searches leave it out.
        const std::optional<std::string> made = names.Assign(ShownHostName(entry.host_name));
        if (!made) continue;
        entry.shown = *made;
      }
      if (kept != index) entries[kept] = std::move(entry);
      ++kept;
    }
    entries.resize(kept);
  }

 private:
  // The entry the working directory names: its own name, else the same
  // name in another case (the host keeps the case it was given).
  static const WinEntry* EntryNamed(const std::vector<WinEntry>& entries, const std::wstring& component) {
    for (const WinEntry& entry : entries) {
      if (entry.host_name == component) return &entry;
    }
    for (const WinEntry& entry : entries) {
      if (SameIgnoringCase(entry.host_name, component)) return &entry;
    }
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<Platform> NewHost16Platform() { return std::make_unique<WinHost16Platform>(); }

}  // namespace dirgauge
