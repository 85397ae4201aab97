# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb that lintian passes on POSIX, a ZIP on Windows.

include(GNUInstallDirs)
set(LISTDIR_MAINTAINER "The listdir authors <listdir@example.org>")
if(WIN32)
  # One folder, as Windows users unpack it; no man page, which Windows has
  # no reader for.
  install(TARGETS listdir RUNTIME DESTINATION .)
  install(FILES LICENSE README.md DESTINATION .)
else()
  install(TARGETS listdir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page takes its version from project(), so the two agree.
  configure_file(doc/listdir.1.in listdir.1 @ONLY)

  # The copyright file in Debian's machine-readable form, made from LICENSE.
  file(READ LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${licence}")
  set(copyright_holders "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n\nPermission" "Permission" licence_terms "${licence}")
  string(STRIP "${licence_terms}" licence_terms)
  string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
  string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
  file(CONFIGURE OUTPUT copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @copyright_holders@
License: Expat
 @licence_terms@
")

  # Man pages and changelogs are installed compressed, and without a time
  # stamp in the archive, so that two builds give the same bytes.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(OUTPUT listdir.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc listdir.1 > listdir.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/listdir.1 VERBATIM)
  # NEWS.md, in the changelog form that Debian reads.
  add_custom_command(OUTPUT changelog.gz
    COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DOUTPUT=changelog
            -DPACKAGE=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${LISTDIR_MAINTAINER}"
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    COMMAND ${GZIP_PROGRAM} -9nf changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    VERBATIM)
  add_custom_target(listdir_docs ALL DEPENDS listdir.1.gz changelog.gz)

  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/listdir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME listdir)
endif()

set(CPACK_PACKAGE_NAME listdir)
set(CPACK_PACKAGE_VENDOR "The listdir authors")
set(CPACK_PACKAGE_CONTACT "${LISTDIR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "listdir prints one line for every entry of a directory, in the order the
directory search delivers them: the path as typed, a backslash and the
entry's name. It gives the output of the Windows tool of the same name
byte for byte, the failure line in Korean (CP949) included, for the
scripts and people that read it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The source package holds what git tracks: not .git, nor the build folders
# that .gitignore names, which hold hundreds of megabytes. The patterns
# are anchored at the source folder, whatever its own path holds, and
# escaped twice, as CPack reads them back from a file of its own.
string(REGEX REPLACE "([][+.*()^$?|])" "\\\\\\\\\\1" source_dir_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_pattern}/\\\\.git/" "^${source_dir_pattern}/build/"
    "^${source_dir_pattern}/build-[^/]*/")
include(CPack)
