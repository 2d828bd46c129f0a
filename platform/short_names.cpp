#include "platform/short_names.h"

#include <algorithm>

namespace dirgauge {

namespace {

constexpr std::size_t kMaxBase = 8;
constexpr std::size_t kMaxExtension = 3;
constexpr std::size_t kAliasStem = 6;  // base characters kept before "~N"
// "~9999999" fills all eight base characters; no larger N fits.
constexpr int kMaxDigits = static_cast<int>(kMaxBase) - 1;

bool IsShortNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool IsValidPart(std::string_view part, std::size_t max_length) {
  return !part.empty() && part.size() <= max_length && std::all_of(part.begin(), part.end(), IsShortNameChar);
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
  return upper;
}

// Blanks and dots vanish from an alias; any other byte outside the 8.3 set,
// each byte of a UTF-8 sequence included, becomes '_' so that the alias
// still shows where it was.
std::string AliasPart(std::string_view part, std::size_t max_length) {
  std::string alias;
  for (char c : part) {
    if (alias.size() == max_length) break;
    if (c == ' ' || c == '.') continue;
    alias += IsShortNameChar(c) ? c : '_';
  }
  return alias;
}

std::uint32_t PowerOfTen(int exponent) {
  std::uint32_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

std::string ComposeAlias(std::string_view prefix, std::uint32_t number, std::string_view extension) {
  std::string name(prefix);
  name += '~';
  name += std::to_string(number);
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

// '/' cannot occur in either part, so no two shapes share a key.
std::string ShapeKey(std::string_view prefix, std::string_view extension, int digits) {
  std::string key(prefix);
  key += '/';
  key += extension;
  key += '/';
  key += static_cast<char>('0' + digits);
  return key;
}

}  // namespace

bool IsValidShortName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsValidPart(name, kMaxBase);
  return IsValidPart(name.substr(0, dot), kMaxBase) && IsValidPart(name.substr(dot + 1), kMaxExtension);
}

std::optional<std::string> ShortNameAssigner::Assign(std::string_view host_name) {
  std::string upper = UpperCased(host_name);
  if (IsValidShortName(upper) && given_.insert(upper).second) return upper;

  // A leading dot hides a file rather than starting its extension:
  // ".bashrc" is all base.
  const std::size_t dot = upper.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string_view whole(upper);
  std::string base = AliasPart(has_extension ? whole.substr(0, dot) : whole, kAliasStem);
  if (base.empty()) base += '_';
  const std::string extension = has_extension ? AliasPart(whole.substr(dot + 1), kMaxExtension) : "";
  return Alias(base, extension);
}

// A name belongs to one shape only (the width of N fixes how much of the
// base is left), and a shape's counter steps over each taken name once, so
// probing stays linear in the directory even when literal names and other
// bases' aliases sit on the numbers a base wants.
std::optional<std::string> ShortNameAssigner::Alias(const std::string& base, const std::string& extension) {
  for (int digits = 1; digits <= kMaxDigits; ++digits) {
    const std::size_t room = kMaxBase - 1 - static_cast<std::size_t>(digits);
    const std::string_view prefix = std::string_view(base).substr(0, room);
    std::uint32_t& next =
        next_number_.try_emplace(ShapeKey(prefix, extension, digits), PowerOfTen(digits - 1)).first->second;
    for (; next < PowerOfTen(digits); ++next) {
      std::string name = ComposeAlias(prefix, next, extension);
      if (given_.insert(name).second) {
        ++next;
        return name;
      }
    }
  }
  return std::nullopt;
}

}  // namespace dirgauge
