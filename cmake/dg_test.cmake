# The one way a GoogleTest program of the suite is built and registered,
# for tests/ and dirgauge-map/tests/ alike.
include_guard(GLOBAL)
include(GoogleTest)

# One test executable per component:
#   dg_test(NAME SOURCES... [LIBS libs...] [RUNS targets...])
# RUNS names the programs and shims the test starts or loads besides
# dirgauge, which every test may run: each is built before the test, and the
# test sees where it is as <TARGET>_PATH, the target's name in capitals
# without its dg_ prefix and with _ for - (dirgauge16: DIRGAUGE16_PATH,
# dg_starve_shim: STARVE_SHIM_PATH, dirgauge-map: DIRGAUGE_MAP_PATH). A
# target this build does not make is left out, and the test leaves out what
# needs it. Under an emulator the test knows it (tests/support/emulation.h).
function(dg_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;RUNS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    target_compile_definitions(${name} PRIVATE DIRGAUGE_EMULATOR="${CMAKE_CROSSCOMPILING_EMULATOR}"
                                               DIRGAUGE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  endif()
  foreach(target dirgauge ${ARG_RUNS})
    if(NOT TARGET ${target})
      continue()
    endif()
    string(REGEX REPLACE "^dg_" "" macro ${target})
    string(MAKE_C_IDENTIFIER "${macro}" macro)
    string(TOUPPER "${macro}_PATH" macro)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${target}>")
    add_dependencies(${name} ${target})
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
