#include "platform/windows/output.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace dirgauge {

namespace {

// Large console writes are refused by some hosts; pieces of this many
// characters always go.
constexpr std::size_t kConsolePiece = 8192;

HANDLE StandardHandle(int handle) {
  if (handle == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == 2) return GetStdHandle(STD_ERROR_HANDLE);
  return INVALID_HANDLE_VALUE;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A named pipe in PIPE_NOWAIT mode takes only what fits and reports
// success with a short count (even of nothing) when it is full.
bool IsNonWaitingPipe(HANDLE handle) {
  DWORD state = 0;
  return GetFileType(handle) == FILE_TYPE_PIPE &&
         GetNamedPipeHandleState(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) != 0 &&
         (state & PIPE_NOWAIT) != 0;
}

}  // namespace

WinOutput::WinOutput(int handle) : handle_(StandardHandle(handle)) {
  const DWORD type = GetFileType(handle_);
  character_device_ = type == FILE_TYPE_CHAR;
  file_ = type == FILE_TYPE_DISK;
  DWORD mode = 0;
  console_ = character_device_ && GetConsoleMode(handle_, &mode) != 0;
  non_waiting_pipe_ = IsNonWaitingPipe(handle_);
}

WriteOutcome WinOutput::Write(const char* data, std::size_t size) {
  if (console_) return WriteToConsole(data, size);
  if (!file_) return WriteToStream(data, size);
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  DWORD written = 0;
  if (WriteFile(handle_, data, asked, &written, nullptr)) return {written, 0};
  return {written, static_cast<int>(GetLastError())};
}

// A pipe or a device that takes part of the bytes is asked again for the
// rest: only a file that takes less is full. A full pipe in PIPE_NOWAIT
// mode takes nothing, which means wait, not fail: the pipe has no event to
// wait on, so the write is tried again after a pause until the reader has
// taken it all (or has left, which the write reports). Any other stream
// that takes nothing is not asked again.
WriteOutcome WinOutput::WriteToStream(const char* data, std::size_t size) {
  constexpr DWORD kPauseMilliseconds = 1;
  std::size_t done = 0;
  while (done < size) {
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size - done, MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(handle_, data + done, asked, &written, nullptr)) return {done, static_cast<int>(GetLastError())};
    done += written;
    if (written > 0) continue;
    if (!non_waiting_pipe_) break;
    Sleep(kPauseMilliseconds);
  }
  return {done, 0};
}

// The console has taken all bytes once it has shown their characters; a
// character whose bytes are not all there yet waits for the next write.
WriteOutcome WinOutput::WriteToConsole(const char* data, std::size_t size) {
  std::u16string wide;
  decoder_.Decode({data, size}, wide);
  std::size_t start = 0;
  while (start < wide.size()) {
    std::size_t count = std::min(kConsolePiece, wide.size() - start);
    if (start + count < wide.size() && IsHighSurrogate(wide[start + count - 1])) --count;
    DWORD shown = 0;
    if (!WriteConsoleW(handle_, wide.data() + start, static_cast<DWORD>(count), &shown, nullptr)) {
      return {0, static_cast<int>(GetLastError())};
    }
    start += count;
  }
  return {size, 0};
}

}  // namespace dirgauge
