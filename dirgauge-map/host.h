// The few things the map program needs from the host, in one place.
#pragma once

#include <cstdio>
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

// Creates `path`, which must not exist yet, for writing bytes; null with
// errno set on failure (EEXIST when it exists).
std::FILE* CreateNew(const std::string& path);

enum class PathKind { Missing, Regular, Directory, Other };

// What `path` names now: nothing, a regular file, a folder, or something
// else (a device such as /dev/null, a FIFO, a socket).
PathKind KindOf(const std::string& path);

// Opens an existing file that is not a regular one (a device, a FIFO) for
// writing, as it is; null with errno set on failure.
std::FILE* OpenExisting(const std::string& path);

// Puts `from` in the place of `to` in one step, replacing a file there.
bool MoveIntoPlace(const std::string& from, const std::string& to);

bool RemoveFile(const std::string& path);

// A number that differs between processes running at once.
unsigned long ProcessId();

// The host's text for `error` (an errno value).
std::string ErrorText(int error);

}  // namespace dgmap::host
