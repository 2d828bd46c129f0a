// Many reports of one tree, in the order given (oldest first): their
// directories aligned as the growth view aligns two (base to base, then by
// name below it), each with its bytes in every report, and a directory that
// appears or goes midway kept as such.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dirgauge-map/dir_tree.h"
#include "dirgauge-map/page.h"

namespace dgmap {

// Fewer reports are a map or a growth view.
inline constexpr std::size_t kHistoryReports = 3;

// What is kept of each report once its directories are aligned.
struct HistoryReport {
  std::string label;                     // the file name as given
  std::optional<std::int64_t> modified;  // its modification time, seconds since 1970 (UTC)
  ReportFacts facts;
  ReportEnd end;
  std::size_t directories = 0;
};

class History {
 public:
  static constexpr std::int64_t kAbsent = -1;

  explicit History(std::size_t reports);
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Report after report in the order given: aligns its directories with
  // those of the reports before it. Only the first and the last are kept
  // whole (for the changes over the period); the tree of any other goes.
  void Add(std::unique_ptr<LoadedReport> report);

  // After the last report: the union of all the reports' directories as
  // one tree, in report order (parents before their children, siblings in
  // the order they first appear). Its names are those of the newest report
  // that has each directory; its base is the newest's.
  void Finish();

  const std::vector<HistoryReport>& reports() const { return reports_; }
  const DirTree& tree() const { return tree_; }
  // The bytes of directory `i` of tree() in report `report`, or kAbsent.
  std::int64_t bytes(std::size_t report, std::size_t i) const;
  // The index in tree() of directory `i` of the first or the last report.
  std::int32_t InTree(bool last, std::size_t i) const;
  const LoadedReport& first() const { return *first_; }
  const LoadedReport& last() const { return *last_; }

 private:
  std::int32_t Child(std::int32_t parent, std::string_view name, std::size_t report);
  std::int32_t NewNode(std::int32_t parent, std::string_view name);
  std::vector<std::int32_t> Align(const DirTree& tree, std::size_t report);

  std::size_t expected_;
  std::vector<HistoryReport> reports_;
  std::unique_ptr<LoadedReport> first_;
  std::unique_ptr<LoadedReport> last_;
  std::vector<std::int32_t> first_nodes_;  // node of each directory of the first report
  std::vector<std::int32_t> last_nodes_;   // and of the last

  // The union while reports come in, its nodes in the order they appear.
  std::vector<std::int32_t> parent_;
  std::vector<std::int32_t> first_child_;
  std::vector<std::int32_t> last_child_;
  std::vector<std::int32_t> next_sibling_;
  std::vector<std::int32_t> next_of_name_;  // the next sibling of the same name
  std::vector<std::uint32_t> taken_in_;     // the report (from 1) that matched the node last
  std::vector<std::string> names_;
  std::vector<std::vector<std::int64_t>> bytes_;  // by report, then node; shorter: absent
  // The first child of a node by name; the key is the parent's index (four
  // bytes) followed by the name.
  std::unordered_map<std::string, std::int32_t> first_of_name_;
  std::string key_;

  // After Finish: the tree, and for each of its directories the node.
  DirTree tree_;
  std::vector<std::int32_t> node_of_;
  std::vector<std::int32_t> index_of_;  // the other way round
};

}  // namespace dgmap
