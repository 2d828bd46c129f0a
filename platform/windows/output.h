// Standard output and standard error on a Windows host. The kind of a
// handle is the host's file type: a console and NUL are character devices,
// everything else is a file or a pipe. A console takes the report's UTF-8
// as wide characters, so that names show as the host has them whatever its
// code page; a file, a pipe or NUL takes the bytes as they are.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "platform/windows/wide_names.h"

namespace dirgauge {

class WinOutput {
 public:
  // Handle 1 or 2; any other number names no handle, and writes to it fail
  // as writes to an invalid handle do.
  explicit WinOutput(int handle);
  WinOutput(const WinOutput&) = delete;
  WinOutput& operator=(const WinOutput&) = delete;

  HandleKind Kind() const { return character_device_ ? HandleKind::kCharacterDevice : HandleKind::kFileOrPipe; }

  // Writes `size` bytes. `error` is the host's error code (GetLastError)
  // when the host refused them. A file's short count is returned as it is
  // (the disk is full); a pipe or a device other than the console is asked
  // again for the rest, and a pipe in PIPE_NOWAIT mode is waited for until
  // it has taken all of them, as a blocking one would be.
  WriteOutcome Write(const char* data, std::size_t size);

 private:
  WriteOutcome WriteToConsole(const char* data, std::size_t size);
  WriteOutcome WriteToStream(const char* data, std::size_t size);

  void* handle_;
  bool character_device_;
  bool file_;
  bool console_;
  bool non_waiting_pipe_;
  Utf8Decoder decoder_;  // a console write may end inside a character
};

}  // namespace dirgauge
