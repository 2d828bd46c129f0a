/*
 * Makes names fit to show and takes the working directory apart, with no state kept between calls.
 */
#include "platform/posix/host_names.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/printable.h"

namespace dirgauge {

void ShowControlBytes(Listing& listing) {
  std::string shown;
  for (ListedEntry& entry : listing.entries) {
    const std::string_view name = listing.HostName(entry);
    bool plain = true;
    for (char c : name) plain = plain && !IsControlByte(c);
    if (plain) continue;
    shown.clear();
    AppendPrintable(name, shown);
    entry.shown = listing.AddName(shown);
  }
}

bool HostWorkingDirectory(std::string* path) {
  // Allocated by the C library: the working directory may be longer than
  // any fixed buffer.
  char* text = getcwd(nullptr, 0);
  if (text == nullptr) return false;
  // Linux can answer "(unreachable)/..." for a directory outside the process's root; that is
  // refused and *path stays untouched.
  const bool absolute = text[0] == '/';
  if (absolute) *path = text;
  std::free(text);
  return absolute;
}

std::vector<std::string_view> SplitHostPath(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    // Skips empty pieces: "/a//b" gives "a" and "b", "/" gives none. The views point into the
    // caller's text, which must outlive them.
    if (stop > start) components.push_back(path.substr(start, stop - start));
    start = stop + 1;
  }
  return components;
}

}  // namespace dirgauge
