/*
 * Runs a program whose standard output loses its reader partway, and reports what was read and how
 * the program ended. The parent makes two pipes, forks, takes a limited number of bytes from the
 * output pipe and closes it, then drains standard error and reaps the child. That order matters:
 * the early close is what lets a program blocked on a full pipe go on to its end.
 */
#include "tests/support/leaving_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

namespace {

constexpr int kPipePage = 4096;

// The copies dup2 makes don't carry O_CLOEXEC, so descriptors 1 and 2 survive the exec while the
// original pipe ends close.
[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                             int out_pipe, int err_pipe) {
  // An ignored SIGPIPE would be inherited through exec, and the program would then get EPIPE
  // instead of the signal.
  signal(SIGPIPE, SIG_DFL);
  dup2(out_pipe, 1);
  dup2(err_pipe, 2);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  ExecProgram(program, args);
}

// `limit` bounds the whole of `sink`, not one read: with 5000, a full first read of 4096 leaves at
// most 904 for the next. End of file or an error ends it early.
void ReadUpTo(int fd, std::size_t limit, std::string& sink) {
  char buffer[4096];
  while (sink.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - sink.size());
    const ssize_t got = read(fd, buffer, want);
    if (got <= 0) return;
    sink.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

LeavingReaderRun RunIntoLeavingReader(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, std::size_t take) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec also rids the program of its inherited read end; holding that, it would count as
  // a reader itself and never get SIGPIPE.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  fcntl(out_pipe[1], F_SETPIPE_SZ, kPipePage);
  LeavingReaderRun result;
  // The kernel may round the requested size up, so the capacity is read back.
  const int capacity = fcntl(out_pipe[1], F_GETPIPE_SZ);
  result.pipe_capacity = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) StartChild(program, args, cwd, out_pipe[1], err_pipe[1]);
  // While the parent held a write end, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ReadUpTo(out_pipe[0], take, result.taken);
  close(out_pipe[0]);
  // Standard error holds at most a message, which the pipe takes whole.
  ReadUpTo(err_pipe[0], std::string::npos, result.run.err);
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.run.signal = WTERMSIG(status);
  return result;
}

}  // namespace dirgauge::testing
