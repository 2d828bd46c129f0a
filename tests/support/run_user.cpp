/*
 * Runs a test's computation as a user without root's read access. As root, a forked child becomes
 * uid 65534 and sends its text back through a pipe, so the caller keeps its own privileges.
 */
#include "tests/support/run_user.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/report_checks.h"

namespace dirgauge::testing {

RunUser UserWhoCannotRead(const std::string& tree_root) {
  if (geteuid() != 0) return RunUser::kSelf;
  const pid_t child = fork();
  if (child == 0) {
    // The group changes first, since setgid to another group is refused once setuid has given up
    // root.
    const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && access(tree_root.c_str(), R_OK | X_OK) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunUser::kNobody : RunUser::kUnavailable;
}

std::string AsRunUser(RunUser user, const std::function<std::string()>& body) {
  if (user == RunUser::kSelf) return body();
  int ends[2];
  Check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    const std::string text = body();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = write(ends[1], text.data() + done, text.size() - done);
      if (wrote <= 0) _exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    _exit(0);
  }
  // While the parent held this write end, its read loop would never see the end of the text.
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  int status = 0;
  // Waiting comes after draining, as a child with more text than the pipe holds blocks until it is
  // read.
  waitpid(child, &status, 0);
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "compute as uid 65534");
  return text;
}

Modes::~Modes() {
  // Each path ends at 0755, whatever its mode was before Set.
  for (const std::string& path : paths_) chmod(path.c_str(), 0755);
}

void Modes::Set(const std::string& path, mode_t mode) {
  paths_.push_back(path);
  Check(chmod(path.c_str(), mode) == 0, "chmod " + path);
}

}  // namespace dirgauge::testing
