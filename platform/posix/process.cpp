// The process services of the POSIX host: the scan's stack and the thread
// that carries it, the end of a run, and signals that arrive as failed
// calls.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/posix/gathered_output.h"
#include "platform/posix/host_platform.h"
#include "platform/posix/read_ahead/system/address_room.h"
#include "platform/posix/read_ahead/system/host_facts.h"

namespace dirgauge {

namespace {

struct StackBounds {
  char* low = nullptr;
  bool known = false;
};

thread_local StackBounds stack_bounds;

// Where the host cannot say where a stack ends, it is reckoned from here
// and the size the stack was given, less what lies above this frame
// already: thread start-up and thread-local storage on a stack of our own,
// the program's start on the main thread's.
constexpr std::size_t kUsedAboveOwnStack = std::size_t{64} * 1024;
constexpr std::size_t kUsedAboveMainStack = std::size_t{256} * 1024;

// The scan's own stack takes at most half of the address space left, so
// that the tree and the workers have the other half; but never less than
// this, which holds a few thousand levels.
constexpr std::size_t kLeastOwnStack = std::size_t{1} << 20;

// The main thread's stack grows down until it meets the mapping below it,
// and the host keeps a gap above that mapping.
constexpr std::size_t kMainStackGap = std::size_t{1} << 20;

void ReckonStackBounds(std::size_t size, std::size_t used_above) {
  stack_bounds.known = true;
  stack_bounds.low = StackLowEnd();
  if (stack_bounds.low != nullptr || size <= used_above) return;
  stack_bounds.low = static_cast<char*>(__builtin_frame_address(0)) - (size - used_above);
}

void LearnMainStackBounds() {
  struct rlimit limit {};
  const bool finite = getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  ReckonStackBounds(finite ? static_cast<std::size_t>(limit.rlim_cur) : 0, kUsedAboveMainStack);
}

// Touches `bytes` of stack below the caller's frame, a page at a time from
// the top, so that the host maps it now: each call takes a piece of it as
// its own frame and leaves the rest to the next.
[[gnu::noinline]] void TouchStackBelow(std::size_t bytes) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  constexpr std::size_t kSmallestPage = 4096;
  volatile char piece[kPiece];
  for (std::size_t at = kPiece; at >= kSmallestPage; at -= kSmallestPage) piece[at - 1] = 0;
  if (bytes > kPiece) TouchStackBelow(bytes - kPiece);
  static_cast<void>(piece[0]);  // after the call: this frame stays while the next is made
}

// The main thread's stack, for a run that got no thread of its own: as much
// as its mapping may grow into, up to `wanted`. Where the address space is
// limited, growing later could be refused (with SIGSEGV) once the heap has
// taken the room, so the stack takes half of what is left now, mapped at
// once; the host keeps the pages for the rest of the run.
void ReserveMainStack(std::size_t wanted) {
  LearnMainStackBounds();
  char* const frame = static_cast<char*>(__builtin_frame_address(0));
  std::size_t bytes = wanted;
  if (stack_bounds.low != nullptr) {
    const std::size_t mapping = frame > stack_bounds.low ? static_cast<std::size_t>(frame - stack_bounds.low) : 0;
    bytes = std::min(bytes, mapping > kMainStackGap ? mapping - kMainStackGap : 0);
  }
  if (AddressSpaceLimited()) {
    bytes = std::min(bytes, AddressRoom(2 * bytes) / 2);
    // Below this frame, TouchStackBelow's own frame comes first.
    bytes = bytes > kUsedAboveOwnStack ? bytes - kUsedAboveOwnStack : 0;
    if (bytes > 0) TouchStackBelow(bytes);
  }
  stack_bounds.low = frame - bytes;
  stack_bounds.known = true;
}

struct StackJob {
  const std::function<int()>* body;
  std::size_t stack_bytes;
  int result;
};

// The scan runs alone on this thread while the main thread waits for it:
// with descriptors of its own, each call the walk makes on them costs less.
void* RunStackJob(void* argument) {
  auto* job = static_cast<StackJob*>(argument);
  OwnDescriptorTable();
  ReckonStackBounds(job->stack_bytes, kUsedAboveOwnStack);
  job->result = (*job->body)();
  return nullptr;
}

bool RunOnThread(StackJob& job) {
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool started =
      pthread_attr_setstacksize(&attr, job.stack_bytes) == 0 && pthread_create(&thread, &attr, RunStackJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace

std::size_t HostPlatform::StackLeft() {
  if (!stack_bounds.known) LearnMainStackBounds();
  if (stack_bounds.low == nullptr) return SIZE_MAX;
  char here = 0;
  char* position = &here;
  return position > stack_bounds.low ? static_cast<std::size_t>(position - stack_bounds.low) : 0;
}

// A thread's stack is mapped whole when the thread starts, so nothing can
// take its room later; it is sized to what the address space still holds,
// and smaller again while the host refuses it.
int HostPlatform::RunWithStack(std::size_t stack_bytes, const std::function<int()>& body) {
  if (AddressSpaceLimited()) ShareOneHeap();
  const std::size_t room = AddressRoom(2 * stack_bytes);
  StackJob job{&body, std::max(std::min(stack_bytes, room / 2), kLeastOwnStack), 0};
  for (; job.stack_bytes >= kLeastOwnStack; job.stack_bytes /= 2) {
    if (RunOnThread(job)) return job.result;
  }
  // Without a thread of its own the run still works, on the stack it has.
  ReserveMainStack(stack_bytes);
  return body();
}

void HostPlatform::Exit(int status) {
  GatheredOutput::OfStandardOutput().SendBeforeEnding();
  _exit(status);
}

void HostPlatform::IgnoreSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace dirgauge
