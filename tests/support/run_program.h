// Runs one of the programs as a child process, the way a user's shell would,
// and collects what it wrote and how it ended.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace dirgauge::testing {

struct ProgramRun {
  int status = -1;            // exit status, or -1 when ended by a signal
  int signal = 0;             // the signal that ended it, if any
  std::string out;            // standard output (empty when it went elsewhere), or its tail
  std::string err;            // standard error
  std::size_t out_bytes = 0;  // bytes written to standard output through the pipe
  long max_rss_kib = 0;       // peak resident memory of the program
  int out_pipe_size = 0;      // the room of standard output's pipe once the program was done with it
};

// A limit of RunOptions that lifts the host's limit altogether.
inline constexpr long kUnlimited = LONG_MAX;

struct RunOptions {
  std::string cwd;                       // working directory; empty: unchanged
  bool remove_cwd = false;               // remove that (empty) directory once the program is in it
  std::string stdout_path;               // open this file for standard output instead of a pipe
  int stdout_flags = 0;                  // open flags for stdout_path (O_WRONLY|O_CREAT|O_TRUNC when 0)
  bool close_stdout = false;             // start with handle 1 closed
  long file_size_limit = -1;             // RLIMIT_FSIZE in bytes
  long open_files_limit = -1;            // RLIMIT_NOFILE
  long address_space_limit = -1;         // RLIMIT_AS in bytes
  long stack_limit = -1;                 // RLIMIT_STACK in bytes; kUnlimited for none
  bool drop_privileges = false;          // run as user and group 65534
  bool one_cpu = false;                  // bind to one CPU, where nothing is read ahead
  unsigned time_limit = 0;               // seconds until SIGALRM ends the program; 0: none
  std::size_t out_tail = 0;              // keep only this many last bytes of standard output; 0: all
  long process_limit = -1;               // RLIMIT_NPROC (enforced for users other than root)
  int inherited_descriptors = -1;        // when 0 or more: exactly this many open besides 0-2 (on /dev/null)
  std::vector<std::string> environment;  // NAME=value entries added to the environment
  int out_pipe_size = 0;                 // when above 0: standard output's pipe is given this room first
};

// In a forked child: standard input from /dev/null, then `program` with
// `args` (argv[1]...) in place of the child. Never returns.
[[noreturn]] void ExecProgram(const std::string& program, const std::vector<std::string>& args);

struct ChildText {
  int status = -1;   // the child's exit status, or -1 when a signal ended it
  std::string text;  // what `body` returned, as far as the child wrote it
};

// Runs `body` in a forked child, which writes what it returns back and
// exits with 0 (or ends as `body` ends it), and waits for it.
ChildText TextFromChild(const std::function<std::string()>& body);

// Runs `program` with `args` (argv[1]...) and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace dirgauge::testing
