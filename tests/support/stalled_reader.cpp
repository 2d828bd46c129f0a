#include "tests/support/stalled_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/emulation.h"

namespace dirgauge::testing {

namespace {

constexpr int kPipePage = 4096;
// An odd size: the kernel cuts a long write to a Unix stream socket into
// pieces of about half of it, which then end inside every edition's block.
constexpr int kSocketSendBuffer = 4097;
// Only a guard against a program that neither fills the pipe nor ends.
constexpr auto kPatience = std::chrono::seconds(120);

[[noreturn]] void StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                             int out_fd, int err_fd, const std::vector<std::string>& environment = {}) {
  signal(SIGPIPE, SIG_DFL);
  for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  ExecProgram(program, args);
}

void ReadAll(int fd, std::string& sink) {
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) sink.append(buffer, static_cast<std::size_t>(got));
}

// True once a thread of `child` waits for its output to take more: in a
// write, or in the poll that a non-blocking handle is waited for with.
// Under emulation /proc shows the host's call numbers, not the program's,
// so there a pipe filled to the page it was given says the same.
bool IsWaitingToWrite(pid_t child, int queued) {
  if (kUnderEmulation) return queued >= kPipePage;
  const std::string tasks = "/proc/" + std::to_string(child) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool waiting = false;
  while (const dirent* task = readdir(dir)) {
    std::string number;
    std::ifstream(tasks + "/" + task->d_name + "/syscall") >> number;
    waiting = waiting || number == std::to_string(SYS_write) || number == std::to_string(SYS_ppoll);
#ifdef SYS_poll
    waiting = waiting || number == std::to_string(SYS_poll);
#endif
  }
  closedir(dir);
  return waiting;
}

bool HasEnded(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// The ended child's count of write calls (all its threads), read before it
// is reaped; then reaps it.
long ReapCountingWrites(pid_t child, ProgramRun& run) {
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  long calls = -1;
  std::ifstream io("/proc/" + std::to_string(child) + "/io");
  for (std::string key; io >> key;) {
    if (key == "syscw:") io >> calls;
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return calls;
}

// Both ends of standard output as `options` has it: [0] for the test,
// [1] for the program.
void MakeStream(const StalledReaderOptions& options, int ends[2]) {
  if (options.stream == StreamKind::kSocket) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
  } else {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    fcntl(ends[1], F_SETPIPE_SZ, kPipePage);
  }
  if (options.non_blocking) fcntl(ends[1], F_SETFL, O_NONBLOCK);
}

// Stops `child` and continues it once it has stopped.
void StopAndContinue(pid_t child) {
  kill(child, SIGSTOP);
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED);
  kill(child, SIGCONT);
}

}  // namespace

StalledReaderRun RunIntoStalledReader(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, const StalledReaderOptions& options) {
  int out_ends[2];
  int err_pipe[2];
  MakeStream(options, out_ends);
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) StartChild(program, args, cwd, out_ends[1], err_pipe[1], options.environment);
  close(out_ends[1]);
  close(err_pipe[1]);

  StalledReaderRun result;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!HasEnded(child) && std::chrono::steady_clock::now() < deadline) {
    int queued = 0;
    result.filled = ioctl(out_ends[0], FIONREAD, &queued) == 0 && queued > 0 && IsWaitingToWrite(child, queued);
    if (result.filled) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (result.filled && options.interruption == kStopAndContinue) StopAndContinue(child);
  if (result.filled && options.interruption > 0) kill(child, options.interruption);
  ReadAll(out_ends[0], result.run.out);
  close(out_ends[0]);
  ReadAll(err_pipe[0], result.run.err);
  close(err_pipe[0]);
  result.write_calls = ReapCountingWrites(child, result.run);
  return result;
}

long WriteCallsOf(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& stdout_path) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out < 0 || err < 0) _exit(126);
    StartChild(program, args, cwd, out, err);
  }
  ProgramRun run;
  const long calls = ReapCountingWrites(child, run);
  return run.status == 0 ? calls : -1;
}

}  // namespace dirgauge::testing
