// The host as the 32-bit edition sees it: long names as the host has them
// (control bytes shown as '?'), a current directory of the host's own
// components, the full capacity of the working directory's file system, and
// write failures reported with the host's own reason.
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "platform/ascii_case.h"
#include "platform/host.h"
#include "platform/posix/gathered_output.h"
#include "platform/posix/host_names.h"
#include "platform/posix/host_platform.h"
#include "platform/posix/read_ahead/system/host_facts.h"
#include "platform/printable.h"

namespace dirgauge {

namespace {

constexpr std::uint32_t kSectorBytes = 512;
constexpr int kStandardOutput = 1;

// The signals a user ends a run with; each still ends it as the host's
// default does, after the report's blocks already passed on.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

class Host32Platform final : public HostPlatform {
 public:
  Host32Platform() : HostPlatform(nullptr) {
    IgnoreSignal(SIGXFSZ);
    SendHeldOutputBeforeSignalsEnd(kEndingSignals, std::size(kEndingSignals));
    WidenUsualPipe(kStandardOutput);
  }
  ~Host32Platform() override { StopReadingAhead(); }
  Host32Platform(const Host32Platform&) = delete;
  Host32Platform& operator=(const Host32Platform&) = delete;

  bool CurrentDirectory(std::string* path) override {
    std::string host;
    if (!HostWorkingDirectory(&host)) return false;
    // A backslash before every component, even one that ends in a
    // backslash of its own; the root alone is "C:\".
    *path = "C:";
    for (std::string_view component : SplitHostPath(host)) {
      *path += '\\';
      AppendPrintable(component, *path);
    }
    if (path->size() == 2) *path += '\\';
    RememberCurrentDirectory(*path);
    return true;
  }

  bool DiskFree(int drive, dfree* out) override {
    struct statvfs info {};
    if (drive != 0 || statvfs(".", &info) != 0) return false;
    const std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    const bool whole_sectors = block % kSectorBytes == 0 && block != 0;
    out->df_bsec = whole_sectors ? kSectorBytes : static_cast<std::uint32_t>(block);
    out->df_sclus = whole_sectors ? static_cast<std::uint32_t>(block / kSectorBytes) : 1;
    out->df_total = info.f_blocks;
    out->df_avail = info.f_bavail;
    return true;
  }

  std::string ErrorText(int error) override { return error == 0 ? "the output took no data" : std::strerror(error); }

 protected:
  void NameEntries(Listing& listing) const override { ShowControlBytes(listing); }

  // A component not found as typed names the first entry, in directory
  // order, whose name differs from it only in ASCII case.
  const ListedEntry* MatchTyped(const Listing& listing, std::string_view typed) const override {
    for (const ListedEntry& entry : listing.entries) {
      if (EqualsIgnoringAsciiCase(listing.HostName(entry), typed)) return &entry;
    }
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<Platform> NewHost32Platform() { return std::make_unique<Host32Platform>(); }

}  // namespace dirgauge
