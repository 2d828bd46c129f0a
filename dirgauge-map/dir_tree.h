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
  static constexpr int32_t kNone = -1;

  void Header(const ReportFacts& facts) override { facts_ = facts; }
  void Directory(const DirectoryEntry& entry) override;

  const ReportFacts& facts() const { return facts_; }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  int32_t parent(size_t i) const { return parent_[i]; }
  uint32_t depth(size_t i) const { return depth_[i]; }
  int64_t bytes(size_t i) const { return bytes_[i]; }
  // Total minus the totals of the subdirectories; never below 0 (totals
  // are, so the difference cannot overflow).
  int64_t own(size_t i) const { return own_[i]; }
  std::string_view name(size_t i) const;
  std::string_view rel(size_t i) const;
  std::string_view abs(size_t i) const;
  double relValue(size_t i) const { return relValue_[i]; }
  double absValue(size_t i) const { return absValue_[i]; }
  int32_t firstChild(size_t i) const { return firstChild_[i]; }
  int32_t nextSibling(size_t i) const { return nextSibling_[i]; }

  // The full path of directory `i` as printed, built from the names.
  std::string path(size_t i) const;

  // The child of `i` named `name`, or kNone (a linear search of its children).
  int32_t child(size_t i, std::string_view name) const;

 private:
  ReportFacts facts_;
  std::vector<int32_t> parent_;
  std::vector<uint32_t> depth_;
  std::vector<int64_t> bytes_;
  std::vector<int64_t> own_;
  std::vector<double> relValue_;
  std::vector<double> absValue_;
  std::vector<uint32_t> nameAt_;   // into names_, one more at the end
  std::vector<uint32_t> shareAt_;  // into shares_: "rel abs", one more at the end
  std::vector<int32_t> firstChild_;
  std::vector<int32_t> nextSibling_;
  std::vector<int32_t> lastChild_;
  std::vector<int32_t> ancestors_;  // of the directory read last, by depth
  std::string names_;
  std::string shares_;
};

}  // namespace dgmap
