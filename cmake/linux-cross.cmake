# Cross build for another Linux CPU with Debian's cross compilers
# (g++-<triple>), linked statically so that qemu-user runs the programs and
# the tests without the target's libraries. Pick the CPU with
# -DDIRGAUGE_CROSS_CPU=i686|armhf|aarch64|s390x; the tests then run under
# qemu-<cpu>, which ctest and the tests that start the programs both use.
set(DIRGAUGE_CROSS_CPU "" CACHE STRING "Target CPU: i686, armhf, aarch64 or s390x")
# The compiler checks run in projects of their own, which need the CPU too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DIRGAUGE_CROSS_CPU)
set(_dirgauge_cross_i686 i686-linux-gnu i386)
set(_dirgauge_cross_armhf arm-linux-gnueabihf arm)
set(_dirgauge_cross_aarch64 aarch64-linux-gnu aarch64)
set(_dirgauge_cross_s390x s390x-linux-gnu s390x)
if(NOT DEFINED _dirgauge_cross_${DIRGAUGE_CROSS_CPU})
  message(FATAL_ERROR "DIRGAUGE_CROSS_CPU must be one of i686, armhf, aarch64, s390x (got '${DIRGAUGE_CROSS_CPU}')")
endif()
list(GET _dirgauge_cross_${DIRGAUGE_CROSS_CPU} 0 _dirgauge_triple)
list(GET _dirgauge_cross_${DIRGAUGE_CROSS_CPU} 1 _dirgauge_qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DIRGAUGE_CROSS_CPU})
find_program(CMAKE_C_COMPILER NAMES ${_dirgauge_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_dirgauge_triple}-g++ REQUIRED)
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES qemu-${_dirgauge_qemu}-static qemu-${_dirgauge_qemu} REQUIRED)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${_dirgauge_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# GoogleTest is built for the target by the Makefile and found through GTest_DIR.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
