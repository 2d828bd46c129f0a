#include "tests/support/reference_report.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cfloat>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace dirgauge::testing {

namespace {

struct Node {
  std::string path;
  std::int64_t size = 0;
  float rel = 0;
  float abs = 0;
  std::vector<Node> children;
};

using Seen = std::set<std::pair<dev_t, ino_t>>;

float Share(std::int64_t part, std::int64_t whole) {
  static_assert(LDBL_MANT_DIG == 64, "the model needs the host's 64-bit extended precision");
  if (whole == 0) return 0;
  const long double quotient = static_cast<long double>(part) / static_cast<long double>(whole);
  return static_cast<float>(quotient * 100.0F);
}

std::string Shown(const std::string& name) {
  std::string text;
  for (char c : name) text += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  return text;
}

Node Walk(const std::string& host, const std::string& shown, Seen& seen, std::int64_t capacity) {
  Node node;
  node.path = shown;
  std::vector<std::string> names;
  if (DIR* dir = opendir(host.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::vector<std::string> subdirectories;
  for (const std::string& name : names) {
    struct stat info {};
    if (lstat((host + "/" + name).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (name[0] != '.') subdirectories.push_back(name);
      continue;
    }
    const bool counted_before = S_ISREG(info.st_mode) && info.st_nlink > 1 && !seen.insert({info.st_dev, info.st_ino}).second;
    if (!counted_before) node.size += info.st_size;
  }
  for (const std::string& name : subdirectories) {
    node.children.push_back(Walk(host + "/" + name, shown + "\\" + Shown(name), seen, capacity));
    node.size += node.children.back().size;
  }
  for (Node& child : node.children) child.rel = node.size == 0 ? 0.0F : Share(child.size, node.size);
  node.abs = Share(node.size, capacity);
  return node;
}

std::string ShareText(float share) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(share));
  std::string result = text;
  if (result == "-0.00") result = " 0.00";
  return result + "% ";
}

void Print(const Node& node, int depth, std::string& out) {
  char size[32];
  std::snprintf(size, sizeof size, "%10lld ", static_cast<long long>(node.size));
  out += size + ShareText(node.rel) + ShareText(node.abs) + std::string(static_cast<std::size_t>(2 * (depth + 1)), ' ') +
         node.path + " \r\n";
  for (const Node& child : node.children) Print(child, depth + 1, out);
}

}  // namespace

std::string ReferenceLines32(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity) {
  Seen seen;
  std::string out;
  Print(Walk(host_dir, shown_base, seen, capacity), 0, out);
  return out;
}

std::string ReferenceHeader32(const std::string& typed_base) {
  return "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n"
         "-- rebuilt for today's hosts by the dirgauge team --------\r\n"
         "\r\n"
         " base directory " + typed_base + " \r\n"
         "\r\n"
         "bytes       %rel   %abs   directory                        \r\n"
         "absolute                                                  \r\n" +
         ReferenceRule32();
}

std::string ReferenceRule32() { return std::string(58, '-') + "\r\n"; }

std::string ReferenceHeader16(const std::string& typed_base) {
  return "Dirgauge2 - Dirgauge for DOS \r\n"
         "-- DOS edition, rebuilt by the dirgauge team ------------\r\n"
         "\r\n"
         " base directory " + typed_base + "\r\n"
         "\r\n"
         "bytes       %rel   %abs    directory            \r\n"
         "absolute\r\n" + ReferenceRule16();
}

std::string ReferenceRule16() { return std::string(57, '-') + "\r\n"; }

std::int64_t CapacityOf(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.f_blocks * info.f_frsize);
}

}  // namespace dirgauge::testing
