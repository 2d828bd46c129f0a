/*
 * Builds the expected report text from a walk of the host tree, in a 32-bit and a DOS form.
 * Header, lines and closing rule come from separate functions and are joined by the caller, who
 * also passes in the capacity that CapacityOf or DosCapacityOf works out from a directory. The DOS
 * form needs 8.3 names, which depend on the order of a directory's entries, so Print16 and
 * DosPathOf both get them through ShortNamesOf.
 */
#include "tests/support/reference_report.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/models.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {

namespace {

// A share as the DOS edition prints it, with its "% ". A part of a whole of
// 0 keeps the share it started with, 0.
std::string ShareField16(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return " 0.00% ";
  return models::FormatModel(models::PercentModel(part, whole)) + "% ";
}

// The 8.3 name of each of `entries`, given in order in one directory.
std::map<std::string, std::string> ShortNamesOf(const std::vector<std::string>& entries) {
  // One model serves the whole directory, because names already given can change the next one. A
  // fresh model for each entry would miss those clashes.
  models::ShortNameModel model;
  std::map<std::string, std::string> names;
  for (const std::string& entry : entries) {
    const std::optional<std::string> name = model.Assign(entry);
    if (!name) throw std::runtime_error("the 8.3 model has no name for " + entry);
    names[entry] = *name;
  }
  return names;
}

// Writes the node's own line, then recurses into its children in walk order. Each child takes its
// first share of `node.size`; the base is given a parent size of 0 and so shows 0.00%.
void Print16(const WalkedDir& node, const std::string& path, std::int64_t parent_size, std::int64_t capacity,
             std::size_t depth, std::string& out) {
  char size[32];
  std::snprintf(size, sizeof size, "%10lld ", static_cast<long long>(node.size));
  out += size;
  out += ShareField16(node.size, parent_size);
  out += ShareField16(node.size, capacity);
  // The base, at depth 0, is indented by 2 spaces and its children by 4.
  out.append(2 * (depth + 1), ' ');
  out += path;
  out += "\r\n";
  // Without subdirectories no names are needed, so a file name the model refuses does not throw
  // here.
  if (node.children.empty()) return;
  const std::map<std::string, std::string> names = ShortNamesOf(node.entries);
  for (const WalkedDir& child : node.children) {
    Print16(child, path + "\\" + names.at(child.name), node.size, capacity, depth + 1, out);
  }
}

}  // namespace

std::string ReferenceLines32(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity) {
  return WalkedLines32(WalkTree(host_dir), shown_base, capacity);
}

// The base line has a space before its line end, which ReferenceHeader16 does not have; the
// comparison is byte for byte, so both must stay as they are.
std::string ReferenceHeader32(const std::string& typed_base) {
  return "Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n"
         "-- rebuilt for today's hosts by the dirgauge team --------\r\n"
         "\r\n"
         " base directory " +
         typed_base +
         " \r\n"
         "\r\n"
         "bytes       %rel   %abs   directory                        \r\n"
         "absolute                                                  \r\n" +
         ReferenceRule32();
}

// The same rule ends the header and closes the report. It is one dash longer than the DOS one.
std::string ReferenceRule32() { return std::string(58, '-') + "\r\n"; }

std::string ReferenceChainEnd32(const std::string& root, int depth, const std::string& name) {
  std::string deepest = root;
  for (int level = 0; level < depth; ++level) deepest += "\\" + name;
  // The indent follows the same step as the other report lines: a chain of depth 2 gets 6 spaces.
  const std::string indent(2 * static_cast<std::size_t>(depth + 1), ' ');
  return "         0  0.00%  0.00% " + indent + deepest + " \r\n" + ReferenceRule32();
}

std::string ReferenceHeader16(const std::string& typed_base) {
  return "Dirgauge2 - Dirgauge for DOS \r\n"
         "-- DOS edition, rebuilt by the dirgauge team ------------\r\n"
         "\r\n"
         " base directory " +
         typed_base +
         "\r\n"
         "\r\n"
         "bytes       %rel   %abs    directory            \r\n"
         "absolute\r\n" +
         ReferenceRule16();
}

std::string ReferenceRule16() { return std::string(57, '-') + "\r\n"; }

std::int64_t CapacityOf(const std::string& working_directory) {
  struct statvfs info {};
  if (statvfs(working_directory.c_str(), &info) != 0) return 0;
  // `f_blocks` counts units of `f_frsize`, not of `f_bsize`.
  return static_cast<std::int64_t>(info.f_blocks * info.f_frsize);
}

std::string ReferenceLines16(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity) {
  std::string out;
  Print16(WalkTree(host_dir), shown_base, 0, capacity, 0, out);
  return out;
}

std::int64_t DosCapacityOf(const std::string& working_directory) {
  struct statvfs info {};
  if (statvfs(working_directory.c_str(), &info) != 0) return -1;
  const std::uint64_t block = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  const std::uint64_t capacity = info.f_blocks * block;
  // Doubles the cluster until it holds a host block and the count fits. With 4096-byte blocks and
  // 1 GiB, 8 sectors cover a block but give 262144 clusters, 32 still give 65536, and 64 give
  // 32768.
  std::uint64_t sectors = 1;
  while (sectors < 64 && (sectors * 512 < block || capacity / (sectors * 512) > 65535)) sectors *= 2;
  // The division drops a partial cluster at the end. The largest possible result is 65535 clusters
  // of 32768 bytes, 2147450880.
  return static_cast<std::int64_t>(sectors * 512 * std::min<std::uint64_t>(capacity / (sectors * 512), 65535));
}

std::string DosPathOf(const std::string& host_dir) {
  std::string shown = "C:";
  std::string parent = "/";
  std::stringstream components(host_dir);
  for (std::string component; std::getline(components, component, '/');) {
    // Skips the empty piece before the leading slash and those between doubled slashes.
    if (component.empty()) continue;
    // Only the entries listed before it have a say in its name.
    std::vector<std::string> listed = ListedNames(parent);
    const auto found = std::find(listed.begin(), listed.end(), component);
    if (found == listed.end()) {
      listed = {component};
    } else {
      // Cutting the list also keeps a later entry that the model cannot name from throwing.
      listed.erase(found + 1, listed.end());
    }
    shown += "\\" + ShortNamesOf(listed).at(component);
    // `parent` keeps the host's own names, since the next listing needs a real path; only `shown`
    // collects 8.3 names.
    parent += (parent == "/" ? "" : "/") + component;
  }
  return shown == "C:" ? "C:\\" : shown;
}

}  // namespace dirgauge::testing
