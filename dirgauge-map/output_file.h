// The output of a run: standard output, or a file that appears whole or not
// at all (written under a temporary name beside it, then renamed).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dirgauge-map/host.h"

namespace dgmap {

// A report the run reads, which its output must never replace.
struct ReadReportFile {
  host::FileId id;
  std::string label;  // as the messages name it: "the report r.txt"
};

class OutputFile {
 public:
  // `target` "-" or empty: standard output. `reports`: the regular files
  // read as reports.
  OutputFile(std::string target, std::vector<ReadReportFile> reports);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Creates the temporary file; false with `error()` on failure, and when
  // the target is one of the reports or a symbolic link.
  bool Open();
  std::FILE* stream() const { return stream_; }
  bool to_standard_output() const { return target_.empty() || target_ == "-"; }

  // Closes the temporary file and renames it to the target; false with
  // `error()` when any of that failed (the temporary file is then gone).
  bool Commit();

  const std::string& error() const { return error_; }

 private:
  bool IsAReport(const std::string& what, const host::FileId& id);
  bool OpenTemporary(const host::PathFacts* replaced);
  void Discard();

  std::string target_;
  std::vector<ReadReportFile> reports_;
  std::string temporary_;
  bool replacing_ = false;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace dgmap
