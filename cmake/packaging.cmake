# What `make install` puts in place and what `make package` builds with
# CPack: from a Linux build, a Debian package of the programs of
# DIRGAUGE_PROGRAMS with their man pages, copyright and changelog; from the
# Windows build (cmake/mingw-w64.cmake), a zip of the .exe files with a
# README for Windows users and the licence.
include(GNUInstallDirs)
install(TARGETS ${DIRGAUGE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME dirgauge)
set(CPACK_PACKAGE_VENDOR "the dirgauge developers")
# The maintainer field of the .deb; a packager sets a real address here.
set(DIRGAUGE_PACKAGE_CONTACT "the dirgauge developers <dirgauge@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${DIRGAUGE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "how the bytes under a directory are spread over its subdirectories")
# Debian shows the description as it stands: no line over 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "dirgauge and dirgauge16 report the total size of every directory of a tree,
with its share of its parent and of the drive; dirgauge16 writes the report
as the DOS edition did. dirgauge-map turns a saved report into a treemap
page, a sorted list, records for other tools or metrics for node_exporter,
and compares two reports or a history of many. dirgauge-snapshot, with its
systemd timer, keeps a weekly compressed report of a directory and its
pages. Directories whose names begin with a dot are not counted, and a
directory that cannot be read counts as empty.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Notepad and cmd read CR LF.
  set(windows_docs ${CMAKE_CURRENT_BINARY_DIR}/windows-docs)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt ${windows_docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${windows_docs}/README.txt ${windows_docs}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  # Man pages and the changelog go compressed, as Debian's policy wants them.
  set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)
  function(dirgauge_gzip source target)
    add_custom_command(OUTPUT ${target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
      COMMAND gzip -9 -n -c ${source} > ${target}
      DEPENDS ${source} VERBATIM)
  endfunction()
  set(man_pages)
  foreach(program IN LISTS DIRGAUGE_PROGRAMS)
    dirgauge_gzip(${PROJECT_SOURCE_DIR}/man/${program}.1 ${docs}/${program}.1.gz)
    list(APPEND man_pages ${docs}/${program}.1.gz)
  endforeach()
  dirgauge_gzip(${PROJECT_SOURCE_DIR}/man/dirgauge-snapshot.1 ${docs}/dirgauge-snapshot.1.gz)
  list(APPEND man_pages ${docs}/dirgauge-snapshot.1.gz)
  dirgauge_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${docs}/changelog.gz)
  add_custom_target(compressed_docs ALL DEPENDS ${man_pages} ${docs}/changelog.gz)
  # The scheduled reports: the script and its man page, the systemd units
  # (disabled until a base is enabled) and the settings file. The units name
  # the script without a folder, which systemd looks for in /usr/local/bin
  # and /usr/bin alike.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/dirgauge-snapshot DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dirgauge-snapshot@.service
                ${PROJECT_SOURCE_DIR}/packaging/dirgauge-snapshot@.timer
          DESTINATION lib/systemd/system)
  # /etc for the package (prefix /usr) as for Debian's own, PREFIX/etc for
  # any other install, so that one under a home folder needs no root.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(dirgauge_etc /etc)
    else()
      set(dirgauge_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
    endif()
    file(INSTALL DESTINATION \"\${dirgauge_etc}/default\" TYPE FILE RENAME dirgauge
         FILES \"${PROJECT_SOURCE_DIR}/packaging/default\")")
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The settings are the administrator's: an upgrade asks before it
  # replaces an edited file.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles "/etc/default/dirgauge\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
endif()

include(CPack)
