# Linux binaries hardened as Debian builds its packages: the checked forms of
# the buffer functions wherever the optimiser can see a buffer's size (so only
# in optimised builds: unoptimised, glibc warns and -Werror fails), and a
# relocation table bound at start and then made read-only.
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro,-z,now)
