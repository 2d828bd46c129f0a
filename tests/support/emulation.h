// A cross build runs the suite and the programs under a user-mode emulator
// (qemu-user): the build names it in DIRGAUGE_EMULATOR, the programs are
// static, and whatever starts a program goes through the emulator. A few
// tests watch the host in ways the emulator hides; they skip with these
// reasons.
#pragma once

#include <string_view>

namespace dirgauge::testing {

#ifdef DIRGAUGE_EMULATOR
inline constexpr const char* kEmulator = DIRGAUGE_EMULATOR;
#else
inline constexpr const char* kEmulator = "";
#endif
inline constexpr bool kUnderEmulation = kEmulator[0] != '\0';

// Only the programs of this build are of the emulated CPU; the host's own
// tools (a shell) run as they are.
#ifdef DIRGAUGE_BUILD_DIR
inline bool RunsUnderEmulator(std::string_view program) {
  return kUnderEmulation && program.starts_with(DIRGAUGE_BUILD_DIR "/");
}
#else
inline bool RunsUnderEmulator(std::string_view /*program*/) { return kUnderEmulation; }
#endif

// The programs are static there, so the dynamic loader that would take a
// shim is not in the way at all.
inline constexpr const char* kNoShimUnderEmulation =
    "under emulation the programs are static and take no LD_PRELOAD shim";
// The emulator runs the program as host threads making host calls: /proc
// shows the host's call numbers, and a process limit of 1 stops the
// emulator's own helper thread.
inline constexpr const char* kHostCallsUnderEmulation =
    "under emulation /proc shows the emulator's host calls, not the program's";
// The emulator keeps limits on the address space to itself: the program
// would run unlimited, and a test of what a limit gives would pass for
// nothing.
inline constexpr const char* kAddressLimitUnderEmulation =
    "under emulation a limit on the address space does not reach the program";
inline constexpr const char* kProcessLimitUnderEmulation =
    "under emulation a process limit of 1 stops the emulator itself";

}  // namespace dirgauge::testing
