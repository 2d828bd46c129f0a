#include "dirgauge-map/output_file.h"

#include <cerrno>

#include "dirgauge-map/host.h"

namespace dgmap {
namespace {

// The folder part of `path`, with its separator, so that the temporary file
// is on the same file system as the target and the rename is one step.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

OutputFile::OutputFile(std::string target, std::vector<ReadReportFile> reports)
    : target_(std::move(target)), reports_(std::move(reports)) {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::IsAReport(const std::string& what, const host::FileId& id) {
  for (const ReadReportFile& report : reports_) {
    if (report.id == id) {
      error_ = "cannot write " + what + ": it is " + report.label + " (a report is never changed)";
      return true;
    }
  }
  return false;
}

bool OutputFile::Open() {
  if (to_standard_output()) {
    const auto id = host::RegularFileOf(stdout);  // dirgauge-map r.txt >> r.txt
    if (id && IsAReport("standard output", *id)) return false;
    host::UseBinary(stdout);
    stream_ = stdout;
    return true;
  }
  const host::PathFacts facts = host::FactsOf(target_);
  switch (facts.kind) {
    case host::PathKind::Link:
      // Followed, a link planted in a shared folder could send the
      // output into another's file or a device; replaced, /dev/stdout
      // would be gone. Neither happens.
      error_ = "cannot write " + target_ +
               ": it is a symbolic link, which is never followed or replaced (name the file it leads to, or - "
               "for standard output)";
      return false;
    case host::PathKind::Directory:
      error_ = "cannot write " + target_ + ": it is a folder";
      return false;
    case host::PathKind::Other:
      // A device or a FIFO is written as it is: renaming a file over
      // /dev/null would replace the device.
      stream_ = host::OpenExisting(target_);
      if (stream_ == nullptr) error_ = "cannot write " + target_ + ": " + host::ErrorText(errno);
      return stream_ != nullptr;
    case host::PathKind::Regular:
      if (IsAReport(target_, facts.id)) return false;
      return OpenTemporary(&facts);
    case host::PathKind::Missing:
      break;
  }
  return OpenTemporary(nullptr);
}

// The temporary file beside the target, made like the file it is to
// replace, if any.
bool OutputFile::OpenTemporary(const host::PathFacts* replaced) {
  const std::string folder = FolderOf(target_);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name =
        folder + ".dirgauge-map-" + std::to_string(host::ProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    stream_ = host::CreateNew(name, replaced);
    if (stream_ != nullptr) {
      temporary_ = std::move(name);
      replacing_ = replaced != nullptr;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error_ = "cannot create a file in the folder of " + target_ + ": " + host::ErrorText(errno);
  return false;
}

bool OutputFile::Commit() {
  if (to_standard_output()) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      error_ = "cannot write standard output: " + host::ErrorText(errno);
      return false;
    }
    return true;
  }
  const bool written = std::ferror(stream_) == 0;
  const int write_error = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    error_ = "cannot write " + target_ + ": " + host::ErrorText(written ? errno : write_error);
    Discard();
    return false;
  }
  if (temporary_.empty()) return true;  // a device or a FIFO, written in place
  if (!host::MoveIntoPlace(temporary_, target_, replacing_)) {
    error_ = "cannot write " + target_ + ": " + host::ErrorText(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (stream_ != nullptr && stream_ != stdout) (void)std::fclose(stream_);  // a file given up on
  stream_ = nullptr;
  if (!temporary_.empty()) host::RemoveFile(temporary_);
  temporary_.clear();
}

}  // namespace dgmap
