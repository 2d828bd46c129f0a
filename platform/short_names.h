// DOS 8.3 names for host directory entries, and the matching of the names a
// user types against them. Pure functions of names: no host calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii_case.h"

namespace dirgauge {

// True when `name` is a valid 8.3 name as it is: a base of 1 to 8
// characters, optionally a dot and an extension of 1 to 3, every character
// one of A-Z 0-9 ! # $ % & ' ( ) - @ ^ _ ` { } ~. Lower-case letters are
// outside that set, so a host name must be upper-cased before it is asked.
bool IsValidShortName(std::string_view name);

// Gives the entries of one directory their 8.3 names. Feed it every entry
// except "." and "..", once each, in the order the directory read returns
// them, and use a new assigner for each directory: a name depends on every
// name given before it in the same directory.
//
// Assigning costs amortised O(1) however many entries collide, so a
// directory of 100,000 "longname_000001.txt" ... is named in linear time.
class ShortNameAssigner {
 public:
  // The 8.3 name of the next entry. It is the host name with its ASCII
  // letters upper-cased when that is a valid short name no earlier entry of
  // the directory has; otherwise an alias BASE~N or BASE~N.EXT, made from the
  // host name's base and extension, with the smallest N from 1 that no
  // earlier entry has. The name returned is valid and differs from every
  // name returned before, and is remembered.
  //
  // nullopt when every alias this entry could take is given already: N runs
  // out at 9999999, which leaves no room for a base, so this takes millions
  // of entries. The entry then has no 8.3 name, and nothing is remembered.
  std::optional<std::string> Assign(std::string_view host_name);

 private:
  std::optional<std::string> Alias(const std::string& base, const std::string& extension);

  std::unordered_set<std::string> given_;
  // For each shape of alias (shortened base, extension, number of digits of
  // N), the smallest N not yet known to be taken. Names are never given
  // back, so it only grows.
  std::unordered_map<std::string, std::uint32_t> next_number_;
};

}  // namespace dirgauge
