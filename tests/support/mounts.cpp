#include "tests/support/mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/report_checks.h"

namespace dirgauge::testing {

std::unique_ptr<ProgramRun> RunWithMounts(const std::string& program, const std::string& base,
                                          const std::vector<Mount>& mounts, const std::function<void()>& prepare) {
  constexpr int kNotAllowed = 77;
  int ends[2];
  Check(pipe2(ends, O_CLOEXEC) == 0, "pipe");
  const pid_t child = fork();
  Check(child >= 0, "fork");
  if (child == 0) {
    close(ends[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNotAllowed);
    for (const Mount& m : mounts) {
      const int made = m.bind ? mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr)
                              : mount(m.source.c_str(), m.target.c_str(), m.source.c_str(), 0, nullptr);
      if (made != 0) _exit(kNotAllowed);
    }
    if (prepare) prepare();
    const ProgramRun run = RunProgram(program, {base}, {.cwd = base});
    std::string message = std::to_string(run.status) + " " + std::to_string(run.signal) + " " +
                          std::to_string(run.out.size()) + " " + run.out + run.err;
    for (std::size_t done = 0; done < message.size();) {
      const ssize_t wrote = write(ends[1], message.data() + done, message.size() - done);
      if (wrote <= 0) _exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    _exit(0);
  }
  close(ends[1]);
  std::string message;
  char buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotAllowed) return nullptr;
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "run in a mount namespace");
  auto run = std::make_unique<ProgramRun>();
  std::size_t out_size = 0;
  int consumed = 0;
  Check(std::sscanf(message.c_str(), "%d %d %zu %n", &run->status, &run->signal, &out_size, &consumed) == 3,
        "read the run back");
  run->out = message.substr(static_cast<std::size_t>(consumed), out_size);
  run->err = message.substr(static_cast<std::size_t>(consumed) + out_size);
  return run;
}

std::string WithoutLines(const std::string& text, const std::vector<std::string>& left_out) {
  std::string kept;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start) + 1;
    const std::string line = text.substr(start, end - start);
    bool keep = true;
    for (const std::string& ending : left_out) {
      for (const std::string& tail : {ending + " \r\n", ending + "\r\n", ending + "\n"}) {
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) keep = false;
      }
    }
    if (keep) kept += line;
    start = end;
  }
  return kept;
}

// Mount points a scan must not enter: bind mounts that lead back to the
// base, to a directory between it and themselves, and to a directory above
// the base, and a kernel file system. Each would show the tree (or the

}  // namespace dirgauge::testing
