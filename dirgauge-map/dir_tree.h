// The directories of one report as compact arrays, in report order (parents
// before their children): a million directories take some tens of bytes
// each, names included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dirgauge-map/report_reader.h"

namespace dgmap {

class DirTree final : public DirectorySink {
 public:
  static constexpr std::int32_t kNone = -1;

  void Header(const ReportFacts& facts) override { facts_ = facts; }
  void Directory(const DirectoryEntry& entry) override;

  const ReportFacts& facts() const { return facts_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  std::int32_t parent(std::size_t i) const { return parent_[i]; }
  std::uint32_t depth(std::size_t i) const { return depth_[i]; }
  std::int64_t bytes(std::size_t i) const { return bytes_[i]; }
  // Total minus the totals of the subdirectories; never below 0 (totals
  // are, so the difference cannot overflow).
  std::int64_t own(std::size_t i) const { return own_[i]; }
  std::string_view name(std::size_t i) const;
  std::string_view rel(std::size_t i) const;
  std::string_view abs(std::size_t i) const;
  std::int32_t first_child(std::size_t i) const { return first_child_[i]; }
  std::int32_t next_sibling(std::size_t i) const { return next_sibling_[i]; }

  // The full path of directory `i` as printed, built from the names.
  std::string path(std::size_t i) const;

  // The child of `i` named `name`, or kNone (a linear search of its children).
  std::int32_t child(std::size_t i, std::string_view name) const;

 private:
  ReportFacts facts_;
  std::vector<std::int32_t> parent_;
  std::vector<std::uint32_t> depth_;
  std::vector<std::int64_t> bytes_;
  std::vector<std::int64_t> own_;
  std::vector<std::uint32_t> name_at_;   // into names_, one more at the end
  std::vector<std::uint32_t> share_at_;  // into shares_: "rel abs", one more at the end
  std::vector<std::int32_t> first_child_;
  std::vector<std::int32_t> next_sibling_;
  std::vector<std::int32_t> last_child_;
  std::vector<std::int32_t> ancestors_;  // of the directory read last, by depth
  std::string names_;
  std::string shares_;
};

}  // namespace dgmap
