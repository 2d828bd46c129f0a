// The operating-system services the report programs rely on, behind one
// narrow interface: directory search, current directory, drive capacity,
// standard output, and the few process-wide services a run needs.
//
// Every host dependency of the programs lives behind this interface. The
// report core and the drivers never include a host header; they are handed a
// Platform and call nothing else. Implementations: the host flavours (long
// names, 8.3 names) and an in-memory platform for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

// kEntryNameBytes, the room for an entry name and its NUL, comes from the
// flavour (CMake puts its folder on the include path): every open level of
// a scan holds one record, so a flavour pays only for its own names.
#include "entry_name.h"

namespace dirgauge {

// Attribute bits of a directory entry.
enum Attribute : std::uint8_t {
  FA_RDONLY = 1,
  FA_HIDDEN = 2,
  FA_SYSTEM = 4,
  FA_DIREC = 16,
  FA_ARCH = 32,
};

// Masks the scan searches with: every file, and the plain subdirectories.
constexpr unsigned kFileMask = FA_RDONLY | FA_HIDDEN | FA_SYSTEM | FA_ARCH;  // 39
constexpr unsigned kDirectoryMask = FA_DIREC;                                // 16

// The search record: one entry of a directory search, and the search itself.
struct ffblk {
  void* ff_reserved = nullptr;  // the platform's state of the search
  std::int64_t ff_fsize = 0;    // bytes of the entry's data
  std::uint8_t ff_attrib = 0;   // Attribute bits
  std::uint16_t ff_ftime = 0;   // not kept: nothing reads it
  std::uint16_t ff_fdate = 0;
  char ff_name[kEntryNameBytes] = {};  // NUL-terminated name without path
};

// The capacity record. The counters are 64-bit so that today's drives are
// held faithfully.
struct dfree {
  std::uint64_t df_avail = 0;  // free clusters
  std::uint64_t df_total = 0;  // total clusters
  std::uint32_t df_bsec = 0;   // bytes per sector
  std::uint32_t df_sclus = 0;  // sectors per cluster
};

// What a write to a handle achieved. `error` is 0 when the host reported no
// failure (a short count may still mean the medium is full); otherwise it is
// the flavour's own error code, which ErrorText() can describe.
struct WriteOutcome {
  std::size_t written = 0;
  int error = 0;
};

enum class HandleKind { kCharacterDevice, kFileOrPipe };

// Why the host could not do what a run needed of it, as the drivers turn it
// into their stops.
enum class HostStatus { kOk, kOutOfMemory, kOutOfDescriptors };

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // Starts a search for `pattern`, a directory path followed by a separator
  // and "*.*", keeping the entries whose hidden, system and directory bits
  // are all in `attrib` (read-only and archive never keep an entry out).
  // Returns 0 with the first entry in `rec`, or non-zero when there is none
  // or the directory cannot be searched; SearchStatus then tells whether the
  // host failed the run itself. A new FindFirst on a record ends
  // the search the record held, unless it names the same directory: then
  // the entries the record holds serve it again without asking the host
  // (the subdirectory pass after the file pass). Searches nest: one record
  // per directory level.
  virtual int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) = 0;

  // FindFirst of the subdirectory that the search of `parent` handed out
  // last, which `pattern` names as the caller joins it: the directory
  // `parent` searches, a separator, the entry's name, a separator and "*.*".
  // A host that holds its searches' entries reaches the subdirectory
  // through `parent` itself, whatever its name reads like as text; any
  // other searches `pattern`. A new call on a record that holds this
  // subdirectory's search serves it again, as FindFirst does, while
  // `parent` still holds that entry.
  virtual int FindFirstOfChild(const ffblk& /*parent*/, std::string_view pattern, ffblk* rec, unsigned attrib) {
    return FindFirst(pattern, rec, attrib);
  }

  // Fills `rec` with the next entry and returns 0, or returns non-zero at
  // the end, or when the host failed as SearchStatus tells: a subdirectory
  // the scan will enter may be opened as it is handed out.
  virtual int FindNext(ffblk* rec) = 0;

  // kOk, or what the host wanted when a search last returned non-zero: not
  // one descriptor to read a directory with (going on would leave it out of
  // the report), or memory. Once it is not kOk every search finds nothing;
  // the caller stops the run.
  virtual HostStatus SearchStatus() { return HostStatus::kOk; }

  // Releases what the search of `rec` holds. A search holds its directory's
  // entries from FindFirst until FindClose, whatever FindFirst and FindNext
  // returned, so every record that was searched must be closed. Harmless on
  // a record that holds nothing.
  virtual void FindClose(ffblk* rec) = 0;

  // The current directory of the current drive: drive letter, ":\" and the
  // path without a trailing separator ("C:\" at the root). False when the
  // host cannot tell.
  virtual bool CurrentDirectory(std::string* path) = 0;

  // Capacity of `drive` (0: the current drive). False when the query fails.
  virtual bool DiskFree(int drive, dfree* out) = 0;

  // Writes `size` bytes to `handle` as they are (line ends are the caller's).
  virtual WriteOutcome Write(int handle, const char* data, std::size_t size) = 0;

  // Standard output to a file or a pipe may take the report's full blocks
  // in few host writes: Gather holds one block (or the last, shorter one)
  // after those held already, SendGathered hands what is held to the host.
  // Gather returns false, holding nothing, when the platform holds no text
  // or has no room left; the caller then sends what is held, or writes the
  // block with Write. Held text goes out before anything that Write sends
  // and before Exit ends the process.
  virtual bool Gather(const char* /*data*/, std::size_t /*size*/) { return false; }
  // Bytes held and not yet sent.
  virtual std::size_t GatheredSize() { return 0; }
  // Hands what is held to the host; `written` of them went out and are held
  // no longer. The outcome is read as Write's is.
  virtual WriteOutcome SendGathered() { return {}; }
  // Forgets what is held, after a failure that stops the run.
  virtual void DropGathered() {}

  virtual HandleKind KindOfHandle(int handle) = 0;

  // Human-readable reason for an error code of WriteOutcome.
  virtual std::string ErrorText(int error) = 0;

  // True when the error code of WriteOutcome means that the reader of a pipe
  // has left: a run then ends quietly, as a filter does whose reader is gone.
  // Hosts that end the process by a signal for it never report it.
  virtual bool ReaderLeft(int /*error*/) { return false; }

  // Gets what the platform needs for a run, before any other call. Returns
  // kOutOfMemory, having got nothing, when the host has not the memory for
  // it; the driver turns that into its stop.
  virtual HostStatus Prepare() { return HostStatus::kOk; }

  // Stack bytes still free on the calling thread, or SIZE_MAX when unknown.
  virtual std::size_t StackLeft() = 0;

  // Runs `body` on a thread of its own with a stack of `stack_bytes` and
  // returns its result; the caller waits.
  virtual int RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) = 0;

  // Ends the process at once with `status`. Text held by Gather goes out
  // first; nothing else buffered is flushed.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dirgauge
