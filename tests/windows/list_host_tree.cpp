// A plain walk of a Windows directory tree, for the tests' reference: every
// entry as the host's directory search gives it (order, attributes,
// reparse tag, size, long and 8.3 name), and the capacity of the current
// drive. It decides nothing: which entries count and which directories a
// report enters is the reference's business.
//
//   list_host_tree.exe DIR
//
// Output, one line each, names as UTF-16 units in hex:
//   capacity TOTAL-BYTES CLUSTER-BYTES
//   DEPTH ATTRIBUTES TAG SIZE NAME SHORT-NAME ("-" when there is none)
// An entry's line is followed by the lines of its contents (depth + 1) when
// it is a directory the walk could enter: not "." or "..", not a reparse
// point.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const wchar_t* text) {
  std::string hex;
  for (; *text != 0; ++text) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(*text));
    hex += unit;
  }
  return hex.empty() ? "-" : hex;
}

void Walk(const std::wstring& dir, int depth) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::printf("%d %lx %lx %llu %s %s\n", depth, data.dwFileAttributes, data.dwReserved0, size,
                Hex(data.cFileName).c_str(), Hex(data.cAlternateFileName).c_str());
    const std::wstring name = data.cFileName;
    const bool enter = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                       (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." && name != L"..";
    if (enter) Walk(dir + L"\\" + name, depth + 1);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  DWORD sectors = 0;
  DWORD bytes = 0;
  DWORD free_clusters = 0;
  DWORD clusters = 0;
  if (!GetDiskFreeSpaceExW(nullptr, &available, &total, nullptr)) total.QuadPart = 0;
  if (!GetDiskFreeSpaceW(nullptr, &sectors, &bytes, &free_clusters, &clusters)) sectors = bytes = 0;
  std::printf("capacity %llu %lu\n", total.QuadPart, sectors * bytes);
  Walk(argv[1], 0);
  return 0;
}
