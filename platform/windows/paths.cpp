/*
 * Turns a typed directory into a full host path free of the MAX_PATH limit, and the working
 * directory into a root and components. FullHostDirectory lets the host resolve the text, ends it
 * in a backslash and has ExtendedLength add the prefix. WorkingDirectory takes such a prefix off
 * again, because SplitWorkingDirectory knows only drive and \\server\share roots.
 */
#include "platform/windows/paths.h"

#include <windows.h>

namespace dirgauge {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring ExtendedLength(const std::wstring& full) {
  if (StartsWith(full, kExtendedPrefix) || StartsWith(full, kDevicePrefix)) return full;
  if (StartsWith(full, L"\\\\")) return std::wstring(kExtendedUncPrefix) + full.substr(2);
  return std::wstring(kExtendedPrefix) + full;
}

// GetFullPathNameW has no MAX_PATH limit; it says how much room it needs
// when the room it is given is too small.
std::wstring FullHostDirectory(const std::wstring& typed) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(typed.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    // On success the length leaves out the terminating null, so it is below the buffer size;
    // otherwise it is the room needed, null included, and the loop asks again.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (full.back() != L'\\') full += L'\\';
  return ExtendedLength(full);
}

bool WorkingDirectory(std::wstring* path) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(text.size()), text.data());
    if (length == 0) return false;
    if (length < text.size()) {
      text.resize(length);
      break;
    }
    text.resize(length);
  }
  // The longer prefix is tested first, since it also starts with the shorter one:
  // \\?\UNC\server\share must become \\server\share, not UNC\server\share.
  if (StartsWith(text, kExtendedUncPrefix)) {
    text = L"\\\\" + text.substr(kExtendedUncPrefix.size());
  } else if (StartsWith(text, kExtendedPrefix)) {
    text = text.substr(kExtendedPrefix.size());
  }
  *path = text;
  return true;
}

SplitPath SplitWorkingDirectory(const std::wstring& path) {
  SplitPath split;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == L':') {
    split.root = path.substr(0, 2);
    if (split.root[0] >= L'a' && split.root[0] <= L'z')
      split.root[0] = static_cast<wchar_t>(split.root[0] - L'a' + L'A');
    start = 2;
  } else if (StartsWith(path, L"\\\\")) {
    // \\server\share: the root takes the two components after the slashes.
    std::size_t end = path.find(L'\\', 2);
    if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
    if (end == std::wstring::npos) end = path.size();
    split.root = path.substr(0, end);
    start = end;
  }
  while (start < path.size()) {
    const std::size_t end = path.find(L'\\', start);
    const std::size_t stop = end == std::wstring::npos ? path.size() : end;
    if (stop > start) split.components.push_back(path.substr(start, stop - start));
    start = stop + 1;
  }
  return split;
}

}  // namespace dirgauge
