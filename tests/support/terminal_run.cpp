#include "tests/support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/run_program.h"

namespace dirgauge::testing {

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  struct termios raw {};
  cfmakeraw(&raw);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, 1);
    close(slave);
    close(master);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    ExecProgram(program, args);
  }
  close(slave);
  TerminalRun run;
  char buffer[4096];
  struct pollfd wait_for_output = {master, POLLIN, 0};
  // The master reads EIO once the child has closed the last slave handle.
  // The timeout only guards against a hang: a loaded host (or Wine starting
  // its console) may keep the terminal silent for many seconds.
  while (poll(&wait_for_output, 1, 300'000) > 0) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace dirgauge::testing
