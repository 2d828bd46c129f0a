# Cross build for 64-bit Windows with MinGW-w64 (Debian package mingw-w64).
# The posix-threads flavour of the compiler, whose runtime has std::thread
# and std::mutex; everything linked statically, so that each program is one
# .exe needing no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DIRGAUGE_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${DIRGAUGE_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DIRGAUGE_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DIRGAUGE_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers come from the cross compiler's own tree only
# (zlib from libz-mingw-w64-dev is there).
set(CMAKE_FIND_ROOT_PATH /usr/${DIRGAUGE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
