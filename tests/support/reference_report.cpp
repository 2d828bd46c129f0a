#include "tests/support/reference_report.h"

#include <sys/statvfs.h>

#include "tests/support/tree_walk.h"

namespace dirgauge::testing {

std::string ReferenceLines32(const std::string& shown_base, const std::string& host_dir, std::int64_t capacity) {
  return WalkedLines32(WalkTree(host_dir), shown_base, capacity);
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

std::string ReferenceChainEnd32(const std::string& root, int depth, const std::string& name) {
  std::string deepest = root;
  for (int level = 0; level < depth; ++level) deepest += "\\" + name;
  const std::string indent(2 * static_cast<std::size_t>(depth + 1), ' ');
  return "         0  0.00%  0.00% " + indent + deepest + " \r\n" + ReferenceRule32();
}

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

std::int64_t CapacityOf(const std::string& working_directory) {
  struct statvfs info {};
  if (statvfs(working_directory.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.f_blocks * info.f_frsize);
}

}  // namespace dirgauge::testing
