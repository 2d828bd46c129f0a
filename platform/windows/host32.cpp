// The Windows host as the 32-bit edition sees it: long names as the host
// has them (UTF-8, with '?' for what a report must not show), the working
// directory as the host gives it, the capacity of the current drive, and
// failed writes with the host's own message.
#include <windows.h>

#include <memory>

#include "platform/host.h"
#include "platform/windows/host_platform.h"
#include "platform/windows/paths.h"
#include "platform/windows/text.h"

namespace dirgauge {

namespace {

constexpr std::uint64_t kSectorBytes = 512;

bool IsPipeWithoutReader(int error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

class WinHost32Platform final : public WinHostPlatform {
 public:
  WinHost32Platform() : WinHostPlatform(false) {}

  bool CurrentDirectory(std::string* path) override {
    std::wstring host;
    if (!WorkingDirectory(&host)) return false;
    const SplitPath split = SplitWorkingDirectory(host);
    std::string shown = ShownHostName(split.root);
    for (const std::wstring& component : split.components) shown += '\\' + ShownHostName(component);
    if (split.components.empty()) shown += '\\';
    *path = shown;
    RememberCurrentDirectory(shown, ExtendedLength(host.back() == L'\\' ? host : host + L'\\'));
    return true;
  }

  // In 512-byte sectors where the size is whole sectors, else in bytes.
  bool DiskFree(int drive, dfree* out) override {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (drive != 0 || !GetDiskFreeSpaceExW(nullptr, &available, &total, nullptr)) return false;
    const bool whole_sectors = total.QuadPart % kSectorBytes == 0;
    const std::uint64_t unit = whole_sectors ? kSectorBytes : 1;
    out->df_bsec = static_cast<std::uint32_t>(unit);
    out->df_sclus = 1;
    out->df_total = total.QuadPart / unit;
    out->df_avail = available.QuadPart / unit;
    return true;
  }

  // A pipe whose reader has left ends the run quietly, as a broken pipe
  // ends a filter on the other hosts.
  bool ReaderLeft(int error) override { return IsPipeWithoutReader(error); }

  WriteOutcome Write(int handle, const char* data, std::size_t size) override {
    return Output(handle).Write(data, size);
  }

  std::string ErrorText(int error) override { return error == 0 ? "the output took no data" : HostErrorText(error); }

 protected:
  void NameEntries(std::vector<WinEntry>& entries) override {
    for (WinEntry& entry : entries) entry.shown = ShownHostName(entry.host_name);
  }
};

}  // namespace

std::unique_ptr<Platform> NewHost32Platform() { return std::make_unique<WinHost32Platform>(); }

}  // namespace dirgauge
