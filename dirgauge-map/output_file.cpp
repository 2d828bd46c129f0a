#include "dirgauge-map/output_file.h"

#include <cerrno>

#include "dirgauge-map/host.h"

namespace dgmap {
namespace {

// The folder part of `path`, with its separator, so that the temporary file
// is on the same file system as the target and the rename is one step.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open() {
    if (toStandardOutput()) {
        host::UseBinary(stdout);
        stream_ = stdout;
        return true;
    }
    switch (host::KindOf(target_)) {
        case host::PathKind::Directory:
            error_ = "cannot write " + target_ + ": it is a folder";
            return false;
        case host::PathKind::Other:
            // A device or a FIFO is written as it is: renaming a file over
            // /dev/null would replace the device.
            stream_ = host::OpenExisting(target_);
            if (stream_ == nullptr) error_ = "cannot write " + target_ + ": " + host::ErrorText(errno);
            return stream_ != nullptr;
        case host::PathKind::Missing:
        case host::PathKind::Regular:
            break;
    }
    const std::string folder = FolderOf(target_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + ".dirgauge-map-" + std::to_string(host::ProcessId()) + "-" +
                           std::to_string(attempt) + ".tmp";
        stream_ = host::CreateNew(name);
        if (stream_ != nullptr) {
            temporary_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = "cannot create a file in the folder of " + target_ + ": " + host::ErrorText(errno);
    return false;
}

bool OutputFile::Commit() {
    if (toStandardOutput()) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            error_ = "cannot write standard output: " + host::ErrorText(errno);
            return false;
        }
        return true;
    }
    const bool written = std::ferror(stream_) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        error_ = "cannot write " + target_ + ": " + host::ErrorText(written ? errno : writeError);
        Discard();
        return false;
    }
    if (temporary_.empty()) return true;  // a device or a FIFO, written in place
    if (!host::MoveIntoPlace(temporary_, target_)) {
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
