// Typed paths resolved on the POSIX host: a drive letter (only C: exists),
// either separator, the working directory as CurrentDirectory showed it,
// and a fallback that matches a component the edition's way when it does
// not exist as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/read_ahead/directory_reader.h"
#include "platform/posix/read_ahead/system/host_status.h"

namespace dirgauge {

class TypedPaths {
 public:
  // Reads directories with `reader` and matches names as `naming` does; both
  // outlive it.
  TypedPaths(const DirectoryReader& reader, const EntryNaming& naming) : reader_(reader), naming_(naming) {}
  TypedPaths(const TypedPaths&) = delete;
  TypedPaths& operator=(const TypedPaths&) = delete;

  // Opens the directory `typed_dir` names for listing; `typed_dir` ends in
  // its separator, so that "C:\" is the root and "C:docs\" is relative.
  Opened Open(std::string_view typed_dir);

  // The text CurrentDirectory handed out: a typed path that starts with it
  // starts in the working directory itself, whatever its host names are.
  void RememberCurrentDirectory(const std::string& shown) { current_shown_ = shown; }

 private:
  Opened OpenByComponents(std::string_view rest, bool from_root);
  Opened OpenComponent(int dir_fd, const std::string& component);

  const DirectoryReader& reader_;
  const EntryNaming& naming_;
  std::string current_shown_;
  std::vector<char> buffer_;
};

}  // namespace dirgauge
