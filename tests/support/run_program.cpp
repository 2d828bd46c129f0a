/*
 * Runs a program in a forked child under chosen limits and collects its output, exit and memory
 * use. The parent opens the pipes, forks, closes its write ends, drains both outputs together and
 * reaps the child last. The child sets up its streams, directory, limits, user and descriptors in
 * a fixed order and then replaces itself with the program. A second path runs a function in a
 * child and brings back its text through one pipe.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/emulation.h"

namespace dirgauge::testing {

namespace {

void Limit(int resource, long value) {
  if (value < 0) return;
  struct rlimit limit {};
  limit.rlim_cur = value == kUnlimited ? RLIM_INFINITY : static_cast<rlim_t>(value);
  // Lowering the hard limit as well keeps an unprivileged program from raising it again.
  limit.rlim_max = limit.rlim_cur;
  setrlimit(resource, &limit);
}

[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, int out_pipe, int err_pipe) {
  if (options.close_stdout) {
    close(1);
  } else if (!options.stdout_path.empty()) {
    const int flags = options.stdout_flags != 0 ? options.stdout_flags : O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = open(options.stdout_path.c_str(), flags, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    if (fd != 1) close(fd);
  } else {
    dup2(out_pipe, 1);
  }
  dup2(err_pipe, 2);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  if (options.remove_cwd && rmdir(options.cwd.c_str()) != 0) _exit(126);
  Limit(RLIMIT_FSIZE, options.file_size_limit);
  Limit(RLIMIT_NOFILE, options.open_files_limit);
  Limit(RLIMIT_AS, options.address_space_limit);
  Limit(RLIMIT_STACK, options.stack_limit);
  // The group goes first: after setuid the child may no longer change it.
  if (options.drop_privileges && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  if (options.time_limit > 0) alarm(options.time_limit);  // survives the exec
  // This limit counts the processes of the real user, so it follows the change of user.
  Limit(RLIMIT_NPROC, options.process_limit);
  // The program would not inherit the test's own descriptors (all close on
  // exec); closing them first leaves it exactly the ones asked for.
  if (options.inherited_descriptors >= 0) close_range(3, ~0U, 0);
  // Opened without close-on-exec, so the program starts with them; a count of 0 just leaves the
  // descriptors from 3 up closed.
  for (int i = 0; i < options.inherited_descriptors; ++i) {
    if (open("/dev/null", O_RDONLY) < 0) _exit(126);
  }
  // putenv keeps the pointer itself, which stays valid because this function does not return
  // before the exec.
  for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
  if (options.one_cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
    // CPU 0 may be outside the allowed set, so the first allowed one is taken.
    int first = 0;
    while (!CPU_ISSET(first, &cpus)) ++first;
    CPU_ZERO(&cpus);
    CPU_SET(first, &cpus);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
  }
  ExecProgram(program, args);
}

// Reads both pipes to their ends together, so a child that fills one of them
// never blocks. Of standard output only the last `out_tail` bytes are kept
// when it is not 0.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped, as wait4 later needs its status and usage; with
  // WNOHANG, si_pid stays 0 while it still runs.
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Reads both pipes until their writers are gone, or until `child` has ended
// and they hold nothing more: a process the child started may keep a copy
// of them open for longer (Wine's service processes do).
void Drain(int out_fd, int err_fd, pid_t child, std::size_t out_tail, ProgramRun& run) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  char buffer[65536];
  int open_pipes = 2;
  while (open_pipes > 0) {
    const int ready = poll(fds, 2, 100);
    if (ready < 0) continue;
    if (ready == 0) {
      if (HasEnded(child)) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        if (i == 0) run.out_pipe_size = fcntl(fds[i].fd, F_GETPIPE_SZ);
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
      if (i != 0) continue;
      run.out_bytes += static_cast<std::size_t>(got);
      // Trimming waits for twice the tail: for 1,000 bytes, a buffer past 2,000 is cut to its last
      // 1,000, which spares a move on each read.
      if (out_tail > 0 && run.out.size() > 2 * out_tail) run.out.erase(0, run.out.size() - out_tail);
    }
  }
  for (const struct pollfd& pipe_end : fds) {
    if (pipe_end.fd >= 0) close(pipe_end.fd);
  }
  if (out_tail > 0 && run.out.size() > out_tail) run.out.erase(0, run.out.size() - out_tail);
}

}  // namespace

void ExecProgram(const std::string& program, const std::vector<std::string>& args) {
  const int null_in = open("/dev/null", O_RDONLY);
  dup2(null_in, 0);
  if (null_in > 0) close(null_in);
  std::vector<char*> argv;
  // The emulator becomes argv[0], the file to execute, and the program its first argument.
  if (RunsUnderEmulator(program)) argv.push_back(const_cast<char*>(kEmulator));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

ChildText TextFromChild(const std::function<std::string()>& body) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    close(ends[0]);
    const std::string text = body();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = write(ends[1], text.data() + done, text.size() - done);
      if (wrote <= 0) _exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    // _exit skips the exit handlers and stream buffers copied from the parent, which could
    // otherwise take effect twice.
    _exit(0);
  }
  close(ends[1]);
  ChildText result;
  char buffer[65536];
  // Read to the end before waiting, since a child with more text than the pipe holds would block
  // on its write.
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    result.text.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // The kernel may round the size up, 5,000 to 8,192 with 4 KiB pages, so anything but the exact
  // size is refused.
  if (options.out_pipe_size > 0 && fcntl(out_pipe[1], F_SETPIPE_SZ, options.out_pipe_size) != options.out_pipe_size) {
    throw std::runtime_error("a pipe of " + std::to_string(options.out_pipe_size) + " bytes");
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) StartChild(program, args, options, out_pipe[1], err_pipe[1]);
  // While the parent held a write end, the pipe would not reach its end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  Drain(out_pipe[0], err_pipe[0], child, options.out_tail, run);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  run.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace dirgauge::testing
