# What `make package` builds with CPack: from a Linux build, a Debian
# package of both programs and their man pages; from the Windows build
# (cmake/mingw-w64.cmake), a zip of both .exe files and the README.
set(CPACK_PACKAGE_NAME dirgauge)
set(CPACK_PACKAGE_VENDOR "the dirgauge team")
set(CPACK_PACKAGE_CONTACT "the dirgauge team <dirgauge@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "how the bytes under a directory are spread over its subdirectories")
set(CPACK_PACKAGE_DESCRIPTION
    "dirgauge and dirgauge16 report the total size of every directory of a tree, with its share of its parent and of the drive; dirgauge16 writes the report as the DOS edition did.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
