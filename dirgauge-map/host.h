// The few things the map program needs from the host, in one place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace dgmap::host {

// Before anything is written: a file-size limit must come back as a failed
// write (which removes the half-written file), not end the process.
void PrepareProcess();

// Whether `stream` is a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Makes `stream` pass bytes through unchanged (Windows would turn LF into
// CR LF and stop at Ctrl-Z).
void UseBinary(std::FILE* stream);

// Opens an existing file for reading bytes; null with errno set on failure.
std::FILE* OpenForReading(const std::string& path);

// Which file a name or a stream stands for: every name of one file (its
// hard links, a link followed to it) gives the same.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

enum class PathKind { Missing, Regular, Directory, Link, Other };

struct PathFacts {
  PathKind kind = PathKind::Missing;
  // Of a regular file: which one it is, its permission bits and its owner
  // (POSIX; on Windows the mode is 0 and there is no owner, -1).
  FileId id;
  unsigned mode = 0;
  long owner = -1;
  long group = -1;
};

// What `path` itself names now: nothing, a regular file, a folder, a
// symbolic link (not followed; on Windows a symbolic link or a junction),
// or something else (a device such as /dev/null, a FIFO, a socket).
PathFacts FactsOf(const std::string& path);

// The file `stream` reads or writes, when it is a regular file.
std::optional<FileId> RegularFileOf(std::FILE* stream);

// When the regular file `stream` reads was last modified, in seconds since
// 1970 (UTC); none for a pipe, a terminal or a device.
std::optional<std::int64_t> ModifiedTime(std::FILE* stream);

// Creates `path`, which must not exist yet, for writing bytes; null with
// errno set on failure (EEXIST when it exists). With `like`, the facts of
// the regular file it is to replace, it takes that file's permission bits
// and, where the caller may give them away, its owner and group, before a
// byte is written (on Windows the move into place keeps them); without,
// it gets the mode of a new file (the umask's).
std::FILE* CreateNew(const std::string& path, const PathFacts* like);

// Opens an existing device or FIFO for writing, as it is: never through a
// symbolic link and never truncating, so a name that has become a link or
// a regular file since it was looked at is refused (null, errno set).
std::FILE* OpenExisting(const std::string& path);

// Puts `from` in the place of `to` in one step, replacing the file there
// when `replacing` (on Windows keeping that file's security and attributes).
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replacing);

bool RemoveFile(const std::string& path);

// A number that differs between processes running at once.
unsigned long ProcessId();

// The host's text for `error` (an errno value).
std::string ErrorText(int error);

}  // namespace dgmap::host
