/*
 * Runs a program whose standard output is a pipe already full, polls /proc until one of its
 * threads is stuck in a block write, then interrupts it and records how it ended. The pipe is
 * filled before the fork and read only after the program has ended, because reading earlier could
 * let the blocked write go on.
 */
#include "tests/support/break_in_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

namespace {

// True once a thread of `child` sits in a write of whole 128-byte blocks
// (one, or several that the host writes together). Any thread and
// descriptor will do: Wine writes from whichever it likes.
bool IsBlockedWritingABlock(pid_t child) {
  const std::string tasks = "/proc/" + std::to_string(child) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool blocked = false;
  while (const dirent* task = readdir(dir)) {
    std::ifstream in(tasks + "/" + task->d_name + "/syscall");
    std::string number, handle, buffer, size;
    in >> number >> handle >> buffer >> size;
    // A running thread shows one word and no arguments, so the size stays empty and counts as 0.
    // Arguments are hexadecimal: 0x200 is 512 bytes, four blocks, and matches; 0x50 is 80 and does
    // not.
    const unsigned long bytes = size.empty() ? 0 : std::stoul(size, nullptr, 16);
    blocked = blocked || (number == std::to_string(SYS_write) && bytes > 0 && bytes % 128 == 0);
  }
  closedir(dir);
  return blocked;
}

}  // namespace

bool CanSeeWaitingCalls() {
  std::string own_call;
  std::getline(std::ifstream("/proc/self/syscall"), own_call);
  return !own_call.empty();
}

BreakInWrite BreakWhileWritingABlock(const std::string& program, const std::vector<std::string>& args,
                                     int patience_seconds) {
  BreakInWrite result;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return result;
  fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  // Without this the fill loop would itself hang on the full pipe instead of ending with a failed
  // write.
  fcntl(pipe_ends[1], F_SETFL, O_NONBLOCK);
  while (write(pipe_ends[1], "x", 1) == 1) ++result.filled;
  fcntl(pipe_ends[1], F_SETFL, 0);  // the program must find its handle blocking

  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    ExecProgram(program, args);
  }
  // The read loop below ends only when no write end is left open, the parent's included.
  close(pipe_ends[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
  while (!IsBlockedWritingABlock(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked again because the loop also ends at the deadline.
  result.caught = IsBlockedWritingABlock(child);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    result.in_pipe.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  return result;
}

}  // namespace dirgauge::testing
