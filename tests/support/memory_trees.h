// Trees the edition tests put on an in-memory drive.
#pragma once

#include "tests/support/memory_platform.h"

namespace dirgauge::testing {

// 40,960 bytes below C:, in three directories two levels deep:
// COMMAND.COM (10,240), DOS (EDIT.COM 5,120, UTIL with LIST.COM 5,120) and
// GAMES (TETRIS.EXE 20,480).
inline void AddGoldenTree(MemoryPlatform& memory) {
  memory.AddFile("C:\\COMMAND.COM", 10240);
  memory.AddDirectory("C:\\DOS");
  memory.AddFile("C:\\DOS\\EDIT.COM", 5120);
  memory.AddDirectory("C:\\DOS\\UTIL");
  memory.AddFile("C:\\DOS\\UTIL\\LIST.COM", 5120);
  memory.AddDirectory("C:\\GAMES");
  memory.AddFile("C:\\GAMES\\TETRIS.EXE", 20480);
}

}  // namespace dirgauge::testing
