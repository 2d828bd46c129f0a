// 8.3 names of whole directories against a literal reading of the alias
// rule: the same name for every entry, each valid and unique in its
// directory, and the same again for the same listing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/short_names.h"
#include "tests/support/models.h"

namespace {

namespace models = dirgauge::models;

constexpr std::size_t kLongestHostName = 255;

std::string Printable(const std::string& name) {
  std::string text;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      text += c;
    } else {
      char code[8];
      (void)std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(byte));
      text += code;
    }
  }
  return text;
}

[[noreturn]] void Fault(const std::string& host_name, const std::string& what) {
  (void)std::fprintf(stderr, "entry \"%s\": %s\n", Printable(host_name).c_str(), what.c_str());
  std::abort();
}

// The entries of one directory: the input split at '/', which no host name
// holds, keeping each name a host directory could hold once.
std::vector<std::string> Listing(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::string name;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '/') {
      name += static_cast<char>(data[i]);
      continue;
    }
    const bool possible = !name.empty() && name != "." && name != ".." && name.size() <= kLongestHostName &&
                          name.find('\0') == std::string::npos;
    if (possible && seen.insert(name).second) names.push_back(name);
    name.clear();
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> names = Listing(data, size);
  dirgauge::ShortNameAssigner assigner;
  dirgauge::ShortNameAssigner again;
  models::ShortNameModel model;
  std::set<std::string> given;
  for (const std::string& name : names) {
    const std::optional<std::string> got = assigner.Assign(name);
    const std::optional<std::string> expected = model.Assign(name);
    if (!got) Fault(name, "no 8.3 name in a directory of " + std::to_string(names.size()) + " entries");
    if (!dirgauge::IsValidShortName(*got) || !models::ValidShortNameModel(*got))
      Fault(name, "invalid " + Printable(*got));
    if (!given.insert(*got).second) Fault(name, "given twice: " + *got);
    if (*got != expected.value_or("<none>"))
      Fault(name, "got " + *got + ", the rule gives " + expected.value_or("<none>"));
    if (again.Assign(name) != got) Fault(name, "a second listing names it otherwise");
  }
  return 0;
}
