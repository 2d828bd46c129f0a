/*
 * Performs the mounts and the run in a child process, which packs the result into one string that
 * the calling side unpacks into a ProgramRun. A reserved exit status carries a refusal back and
 * becomes a null pointer. WithoutLines is a separate filter that drops chosen directories from
 * report text, one line at a time.
 */
#include "tests/support/mounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/report_checks.h"
#include "tests/support/run_program.h"

namespace dirgauge::testing {

std::unique_ptr<ProgramRun> RunWithMounts(const std::string& program, const std::string& base,
                                          const std::vector<Mount>& mounts, const std::function<void()>& prepare,
                                          const std::vector<std::string>& environment) {
  constexpr int kNotAllowed = 77;
  const ChildText child = TextFromChild([&] {
    // The remount must wait for a successful unshare, or it would act on the host's own namespace.
    // A new namespace inherits shared propagation, so without MS_PRIVATE the mounts below could
    // spread back to the host.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNotAllowed);
    for (const Mount& m : mounts) {
      // Without `bind`, `source` serves as both the device name and the file system type.
      const int made = m.bind ? mount(m.source.c_str(), m.target.c_str(), nullptr, MS_BIND, nullptr)
                              : mount(m.source.c_str(), m.target.c_str(), m.source.c_str(), 0, nullptr);
      if (made != 0) _exit(kNotAllowed);
    }
    if (prepare) prepare();
    const ProgramRun run = RunProgram(program, {base}, {.cwd = base, .environment = environment});
    return std::to_string(run.status) + " " + std::to_string(run.signal) + " " + std::to_string(run.out.size()) + " " +
           run.out + run.err;
  });
  // A mount from the list that fails ends here too, not only a refused namespace.
  if (child.status == kNotAllowed) return nullptr;
  Check(child.status == 0, "run in a mount namespace");
  const std::string& message = child.text;
  auto run = std::make_unique<ProgramRun>();
  std::size_t out_size = 0;
  int consumed = 0;
  // The count is 3 because sscanf leaves %n out of it. For "0 0 5 helloerr", `consumed` is 6, so
  // `out` is the 5 characters from there and `err` is the rest.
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
      // This is a plain suffix match: "b" also drops a path ending in "ab". The bare newline fits
      // the lines of OutlineOf.
      for (const std::string& tail : {ending + " \r\n", ending + "\r\n", ending + "\n"}) {
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) keep = false;
      }
    }
    if (keep) kept += line;
    start = end;
  }
  return kept;
}

}  // namespace dirgauge::testing
