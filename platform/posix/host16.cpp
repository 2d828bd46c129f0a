// The host as the DOS edition sees it: 8.3 names with "." and ".." first in
// every directory but the root, a current directory of 8.3 names, the
// capacity in DOS drive geometry (16-bit cluster counts), and write failures
// as DOS error codes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/dos_host.h"
#include "platform/host.h"
#include "platform/posix/gathered_output.h"
#include "platform/posix/host_names.h"
#include "platform/posix/host_platform.h"
#include "platform/posix/read_ahead/system/dir_reader.h"
#include "platform/posix/read_ahead/system/host_facts.h"
#include "platform/short_names.h"

namespace dirgauge {

namespace {

// Ctrl-C ends the run at once; the blocks the report file has passed on
// are out first, as they would be had each gone to the host by itself.
extern "C" void EndOnBreak(int) {
  GatheredOutput::OfStandardOutput().SendFromSignalHandler();
  _exit(dos::kBreakStatus);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};
constexpr int kStandardOutput = 1;

void PrepareProcess() {
  SendHeldOutputBeforeSignalsEnd(kEndingSignals, std::size(kEndingSignals));
  WidenUsualPipe(kStandardOutput);
  HostPlatform::IgnoreSignal(SIGPIPE);
  HostPlatform::IgnoreSignal(SIGXFSZ);
  struct sigaction action {};
  action.sa_handler = EndOnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool IsMediumFull(int host_error) { return host_error == ENOSPC || host_error == EFBIG || host_error == EDQUOT; }

int DosErrorOf(int host_error) {
  switch (host_error) {
    case EBADF:
      return dos::kInvalidHandle;
    case EACCES:
    case EPERM:
      return dos::kAccessDenied;
    case EPIPE:
      return dos::kBrokenPipe;
    case EROFS:
      return dos::kWriteProtected;
    default:
      return dos::kGeneralFailure;
  }
}

// Write failures as DOS error codes. A full medium behind a file or pipe
// shows as a short count, which the report file turns into its disk-full
// error.
WriteOutcome AsDosOutcome(int handle, WriteOutcome raw) {
  if (raw.error == 0) return raw;
  if (IsMediumFull(raw.error) && KindOfHostHandle(handle) == HandleKind::kFileOrPipe) return {raw.written, 0};
  return {raw.written, DosErrorOf(raw.error)};
}

class Host16Platform final : public HostPlatform {
 public:
  Host16Platform() : HostPlatform(AsDosOutcome) { PrepareProcess(); }
  ~Host16Platform() override { StopReadingAhead(); }
  Host16Platform(const Host16Platform&) = delete;
  Host16Platform& operator=(const Host16Platform&) = delete;

  bool CurrentDirectory(std::string* path) override {
    std::string host;
    if (!HostWorkingDirectory(&host)) return false;
    std::string shown = "C:";
    int dir = OpenPassage(AT_FDCWD, "/").fd;
    for (std::string_view component : SplitHostPath(host)) {
      std::string short_name;
      const bool found = dir >= 0 && ShortNameIn(dir, component, &short_name);
      const int next = found ? OpenPassage(dir, std::string(component).c_str()).fd : -1;
      if (dir >= 0) close(dir);
      dir = next;
      if (dir < 0) return false;
      shown += '\\';
      shown += short_name;
    }
    if (dir >= 0) close(dir);
    if (shown.size() == 2) shown += '\\';
    *path = shown;
    RememberCurrentDirectory(shown);
    return true;
  }

  bool DiskFree(int drive, dfree* out) override {
    struct statvfs info {};
    if (drive != 0 || statvfs(".", &info) != 0) return false;
    const std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    *out = dos::DiskGeometry(info.f_blocks * block, info.f_bavail * block, block);
    return true;
  }

  std::string ErrorText(int error) override { return "DOS error " + std::to_string(error); }

 protected:
  // An entry that no 8.3 name is left for (it takes millions of colliding
  // names) cannot be shown by this edition, so it is left out.
  void NameEntries(Listing& listing) const override {
    ShortNameAssigner names;
    std::size_t kept = 0;
    for (ListedEntry& entry : listing.entries) {
      const std::optional<std::string> short_name = names.Assign(listing.HostName(entry));
      if (!short_name) continue;
      entry.shown = listing.AddName(*short_name);
      entry.shown_length = static_cast<std::uint8_t>(short_name->size());
      listing.entries[kept++] = entry;
    }
    listing.entries.resize(kept);
    if (!listing.is_host_root) AddDotEntries(listing);
  }

  const ListedEntry* MatchTyped(const Listing& listing, std::string_view typed) const override {
    for (const ListedEntry& entry : listing.entries) {
      if (entry.shown_length > 0 && listing.ShownName(entry)[0] != '.' &&
          EqualsIgnoringAsciiCase(listing.ShownName(entry), typed)) {
        return &entry;
      }
    }
    return nullptr;
  }

 private:
  static void AddDotEntries(Listing& listing) {
    ListedEntry dot;
    dot.attrib = FA_DIREC;
    dot.shown = listing.AddName(".");
    dot.shown_length = 1;
    dot.name = dot.shown;
    dot.name_length = 1;
    ListedEntry dot_dot = dot;
    dot_dot.shown = listing.AddName("..");
    dot_dot.shown_length = 2;
    dot_dot.name = dot_dot.shown;
    dot_dot.name_length = 2;
    listing.entries.insert(listing.entries.begin(), {dot, dot_dot});
  }

  // The 8.3 name of `host_name` in the directory `dir`. A directory one may
  // pass through but not list keeps the name as the host has it: its
  // upper-case form when that is a valid 8.3 name, else the alias it would
  // have alone in its directory.
  bool ShortNameIn(int dir, std::string_view host_name, std::string* short_name) {
    Listing listing;
    if (!ReadNamed(dir, listing)) {
      const std::optional<std::string> alone = ShortNameAssigner().Assign(host_name);
      if (alone) *short_name = *alone;
      return alone.has_value();
    }
    for (const ListedEntry& entry : listing.entries) {
      if (entry.name_length > 0 && listing.HostName(entry) == host_name && listing.ShownName(entry)[0] != '.') {
        *short_name = listing.ShownName(entry);
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Platform> NewHost16Platform() { return std::make_unique<Host16Platform>(); }

}  // namespace dirgauge
