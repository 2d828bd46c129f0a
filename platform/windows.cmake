# The Windows host flavours, for a build with the MinGW-w64 toolchain
# (cmake/mingw-w64.cmake). Both programs link them through dg_host, and with
# them the manifest that gives the programs their arguments in UTF-8.
enable_language(RC)

add_library(dg_host STATIC
  wide_names.cpp win_host16.cpp win_host32.cpp win_host_platform.cpp win_output.cpp win_paths.cpp)
target_link_libraries(dg_host PUBLIC dg_platform Threads::Threads)
target_compile_definitions(dg_host PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_sources(dg_host INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/win_manifest.rc)
