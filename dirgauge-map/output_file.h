// The output of a run: standard output, or a file that appears whole or not
// at all (written under a temporary name beside it, then renamed).
#pragma once

#include <cstdio>
#include <string>

namespace dgmap {

class OutputFile {
public:
    // `target` "-" or empty: standard output.
    explicit OutputFile(std::string target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~OutputFile();

    // Creates the temporary file; false with `error()` on failure.
    bool Open();
    std::FILE* stream() const { return stream_; }
    bool toStandardOutput() const { return target_.empty() || target_ == "-"; }

    // Closes the temporary file and renames it to the target; false with
    // `error()` when any of that failed (the temporary file is then gone).
    bool Commit();

    const std::string& error() const { return error_; }

private:
    void Discard();

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    std::string error_;
};

}  // namespace dgmap
