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

// What went to the host in one call of a BlockOutput.
struct Delivery {
  // Bytes the host took, the oldest of those handed and not yet sent, in
  // the order they were handed.
  std::size_t sent = 0;
  // The flavour's error code when the host reported one, as WriteOutcome's.
  int error = 0;
  // Everything due went. Otherwise the host stopped short (an error, or a
  // file that took less) and the output keeps the rest.
  bool complete = true;
};

// Standard output as a report goes to a file or a pipe (a character device
// gets each piece as it comes, through Platform::Write): whole blocks, the
// last one maybe shorter, which the host may keep to send many in one
// write. Each call makes one attempt, as one write per block would, and
// says how far it got; the caller decides whether to ask again. Kept blocks
// go out before Platform::Write writes anything and before Platform::Exit
// ends the process, and whatever ends a run, a reader gets whole blocks.
// The platform owns it.
class BlockOutput {
 public:
  // The most an output keeps at once.
  static constexpr std::size_t kMostKept = std::size_t{64} * 1024;

  // What became of a block handed over.
  struct Handed {
    // The block is the output's now. False when it did not fit beside what
    // was kept and that could not all be sent first: hand it again once
    // Flush has sent the rest.
    bool taken = false;
    Delivery delivery;  // what was sent on the way
  };

  BlockOutput() = default;
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // Hands over one block of at most kMostKept bytes, to go out after those
  // handed before. The output keeps it, or first sends what it keeps to
  // make room, or sends it at once.
  virtual Handed Hand(const char* data, std::size_t size) = 0;

  // Sends what is kept.
  virtual Delivery Flush() = 0;

  // Forgets what is kept: the run stops on a failed write, and nothing may
  // follow what the host took.
  virtual void Drop() = 0;

 protected:
  ~BlockOutput() = default;
};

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
  //
  // A pattern that names the subdirectory which an open search handed out
  // last (that search's directory as its own FindFirst named it, a
  // separator and the entry's name) means that entry, whatever else the
  // text could name; where several open searches handed out such an entry,
  // the one started last. A host that holds its searches' entries reaches
  // it through that search.
  virtual int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) = 0;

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

  // Standard output for a report written in blocks to a file or a pipe.
  virtual BlockOutput& ReportOutput() = 0;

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

  // Ends the process at once with `status`. The blocks ReportOutput keeps
  // go out first; nothing else buffered is flushed.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dirgauge
