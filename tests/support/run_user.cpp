#include "tests/support/run_user.h"

#include <unistd.h>

#include "tests/support/report_checks.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {

RunUser UserWhoCannotRead(const std::string& tree_root) {
  if (geteuid() != 0) return RunUser::kSelf;
  const ChildText child = TextFromChild([&tree_root] {
    if (setgid(65534) != 0 || setuid(65534) != 0 || access(tree_root.c_str(), R_OK | X_OK) != 0) _exit(1);
    return std::string();
  });
  return child.status == 0 ? RunUser::kNobody : RunUser::kUnavailable;
}

std::string AsRunUser(RunUser user, const std::function<std::string()>& body) {
  if (user == RunUser::kSelf) return body();
  const ChildText child = TextFromChild([&body] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    return body();
  });
  Check(child.status == 0, "compute as uid 65534");
  return child.text;
}

Modes::~Modes() {
  for (const std::string& path : paths_) chmod(path.c_str(), 0755);
}

void Modes::Set(const std::string& path, mode_t mode) {
  paths_.push_back(path);
  Check(chmod(path.c_str(), mode) == 0, "chmod " + path);
}

}  // namespace dirgauge::testing
