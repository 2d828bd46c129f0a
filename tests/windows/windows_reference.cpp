/*
 * Builds the lines a report should show from a listing of the host's tree, for tests to compare
 * with a program's output. Model first turns the listed entries into a WalkedDir tree with sizes
 * summed from the bottom up, and the naming function passed to it decides between long and 8.3
 * names. The tree has to be complete before anything is written, because a directory's line comes
 * before those of its children yet shows their total. WalkedLines32 then writes the 32-bit form
 * and Write16 the 16-bit one. DosCapacity stands apart and reduces the listing's capacity to what
 * a limited number of clusters can express.
 */
#include "tests/windows/windows_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/models.h"
#include "tests/support/tree_walk.h"

namespace dirgauge::testing {

namespace {

constexpr std::uint32_t kHidden = 0x2, kSystem = 0x4, kDirectory = 0x10, kReparsePoint = 0x400;
// Windows sets this bit in tags that stand for another place, such as a symbolic link's
// 0xA000000C.
constexpr std::uint32_t kNameSurrogate = 0x20000000;

bool IsDirectory(const HostEntry& entry) { return (entry.attributes & kDirectory) != 0; }

// A report enters a plain directory: not "." or "..", no name beginning with
// a point, neither hidden nor system, and no link to elsewhere (a reparse
// point whose tag says so, or whose tag is not given). Read-only counts for
// nothing on a directory.
bool IsEntered(const HostEntry& entry) {
  if (!IsDirectory(entry) || entry.name.empty() || entry.name[0] == u'.') return false;
  if ((entry.attributes & (kHidden | kSystem)) != 0) return false;
  return (entry.attributes & kReparsePoint) == 0 || (entry.tag != 0 && (entry.tag & kNameSurrogate) == 0);
}

// The lead byte tells the length and each further byte carries six bits: U+00E9 gives 0xC0 | 3 and
// 0x80 | 0x29, so C3 A9.
void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// UTF-8, with '?' for control characters and for surrogates without their
// partner.
std::string LongName(const std::u16string& name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char32_t unit = name[i];
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    const bool low = unit >= 0xDC00 && unit < 0xE000;
    // The length is tested before the next unit is read. A high surrogate without a partner uses
    // up one unit only, so D83D D83D DE00 gives '?' and then the whole pair's character.
    if (high && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the increment skips the low half.
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (name[++i] - 0xDC00u), shown);
    } else if (unit < 32 || unit == 127 || high || low) {
      shown += '?';
    } else {
      AppendUtf8(unit, shown);
    }
  }
  return shown;
}

// The host's own short name wins, then the long name in ASCII capitals if that is already a valid
// 8.3 name, then the test's table. A name missing from the table fails the test but lets it run on
// with an empty name.
std::string DosName(const HostEntry& entry, const std::map<std::u16string, std::string>& made_names) {
  if (!entry.short_name.empty()) return LongName(entry.short_name);
  std::string upper = LongName(entry.name);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  if (models::ValidShortNameModel(upper)) return upper;
  const auto made = made_names.find(entry.name);
  EXPECT_NE(made, made_names.end()) << "the test names no 8.3 name for " << LongName(entry.name);
  return made == made_names.end() ? "" : made->second;
}

// Children keep the listing's order. A directory that is not entered adds neither a line nor a
// size, and name_of is not asked about it.
template <class NameOf>
WalkedDir Model(const std::vector<HostEntry>& entries, const NameOf& name_of) {
  WalkedDir dir;
  for (const HostEntry& entry : entries) {
    if (!IsDirectory(entry)) {
      dir.size += entry.size;
    } else if (IsEntered(entry)) {
      WalkedDir child = Model(entry.contents, name_of);
      child.name = name_of(entry);
      dir.size += child.size;
      dir.children.push_back(std::move(child));
    }
  }
  return dir;
}

// The share from the model of 6-byte reals; a part of a whole of 0 keeps 0.
std::string ShareField(std::int64_t part, std::int64_t whole) {
  return (whole == 0 ? std::string(" 0.00") : models::FormatModel(models::PercentModel(part, whole))) + "% ";
}

// The root has depth 0 and is indented by two spaces, each level below by two more.
void Write16(const WalkedDir& dir, const std::string& path, std::int64_t parent_size, std::int64_t capacity,
             std::size_t depth, std::string& out) {
  char size[32];
  std::snprintf(size, sizeof size, "%10lld ", static_cast<long long>(dir.size));
  out += size + ShareField(dir.size, parent_size) + ShareField(dir.size, capacity);
  out += std::string(2 * (depth + 1), ' ') + path + "\r\n";
  for (const WalkedDir& child : dir.children)
    Write16(child, path + "\\" + child.name, dir.size, capacity, depth + 1, out);
}

}  // namespace

std::string ReferenceLinesWin32(const HostListing& listing, const std::string& shown_base, std::int64_t capacity) {
  const WalkedDir tree = Model(listing.entries, [](const HostEntry& entry) { return LongName(entry.name); });
  return WalkedLines32(tree, shown_base, capacity);
}

std::string ReferenceLinesWin16(const HostListing& listing, const std::string& shown_base, std::int64_t capacity,
                                const std::map<std::u16string, std::string>& made_names) {
  const WalkedDir tree =
      Model(listing.entries, [&made_names](const HostEntry& entry) { return DosName(entry, made_names); });
  std::string out;
  // The root has no parent, so a parent size of 0 makes its first share 0.00.
  Write16(tree, shown_base, 0, capacity, 0, out);
  return out;
}

// Doubles the cluster from 512 bytes up to 32 KB until it is no smaller than the host's and 65535
// of them cover the capacity. With 100,000,000 bytes and 512-byte clusters it stops at 4 sectors:
// 48828 * 2048 = 99,999,744. Larger drives are capped at 65535 * 32768 = 2,147,450,880.
std::int64_t DosCapacity(const HostListing& listing) {
  const auto capacity = static_cast<std::uint64_t>(listing.capacity);
  const auto block = static_cast<std::uint64_t>(std::max<std::int64_t>(listing.cluster, 512));
  std::uint64_t sectors = 1;
  while (sectors < 64 && (sectors * 512 < block || capacity / (sectors * 512) > 65535)) sectors *= 2;
  return static_cast<std::int64_t>(sectors * 512 * std::min<std::uint64_t>(capacity / (sectors * 512), 65535));
}

}  // namespace dirgauge::testing
