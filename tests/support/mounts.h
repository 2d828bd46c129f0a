// Runs of a program in a mount namespace of its own, for the tests of mount
// points a scan must or must not enter.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

struct Mount {
  std::string source;  // a host directory, or a file system type to mount
  std::string target;
  bool bind;
};

// Runs `program` on `base` (also its working directory) in a mount namespace
// of its own that has `mounts` on top of the host's, made in order, and then
// whatever `prepare` makes in it; nothing of them is seen outside it, and
// they go with it. `environment` holds NAME=value entries added to the
// program's. Null when this user may not make mount namespaces.
std::unique_ptr<ProgramRun> RunWithMounts(const std::string& program, const std::string& base,
                                          const std::vector<Mount>& mounts, const std::function<void()>& prepare = {},
                                          const std::vector<std::string>& environment = {});

// `text` without the lines whose path ends in one of `left_out`.
std::string WithoutLines(const std::string& text, const std::vector<std::string>& left_out);

}  // namespace dirgauge::testing
