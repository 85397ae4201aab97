# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb that lintian passes on POSIX, a ZIP on Windows, the any-Linux
# tarball of the static PIE, and the source archive. Each comes out byte
# for byte the same from one commit. One file a package:
#   install-records.cmake  the install's records and the uninstall
#   package-zip.cmake      the Windows ZIP's files
#   package-deb.cmake      the .deb's own files and fields
#   package-tarball.cmake  the any-Linux tarball
#   package-source.cmake   the source archive
# and the scripts that they run.

include(GNUInstallDirs)

set(LISTDIR_MAINTAINER "The listdir authors <listdir@example.org>"
    CACHE STRING "Who maintains the package: the .deb's Maintainer, and the changelog's signer")

# The release date is the newest heading of NEWS.md, which must name this
# version: "## 1.1.0 (2026-12-21)".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md newest_release REGEX "^## " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$"
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md: the newest heading, '${newest_release}', is not "
                      "'## ${PROJECT_VERSION} (YYYY-MM-DD)'")
endif()
set(LISTDIR_RELEASE_DATE ${CMAKE_MATCH_2})

# First, so that its check of the records runs before any file is copied.
include(${CMAKE_CURRENT_LIST_DIR}/install-records.cmake)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/package-zip.cmake)
else()
  install(TARGETS listdir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page takes its version from project() and its date from NEWS.md.
  # It is installed compressed, without a time stamp in the archive, so that
  # two builds give the same bytes.
  configure_file(doc/listdir.1.in listdir.1 @ONLY)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(OUTPUT listdir.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc listdir.1 > listdir.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/listdir.1 VERBATIM)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/listdir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  include(${CMAKE_CURRENT_LIST_DIR}/package-deb.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/package-tarball.cmake)

# The last rule of the install: what it wrote, and where, for the uninstall.
listdir_record_install()

set(CPACK_PACKAGE_NAME listdir)
set(CPACK_PACKAGE_VENDOR "The listdir authors")
set(CPACK_PACKAGE_CONTACT "${LISTDIR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "listdir prints one line for every entry of a directory, in the order the
directory search delivers them: the path as typed, a backslash and the
entry's name. Its lines are those of the Windows tool of the same name,
the failure line in Korean (CP949) included, for the scripts and people
that read them.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Runs inside cpack: the time stamps of every package, the .deb's tools,
# and the staged files' last touches.
set(CPACK_LISTDIR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project-config.cmake)
set(CPACK_LISTDIR_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-debian-strip.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/cpack-staged-times.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package-source.cmake)
# Further package generators: one include a package, here, before CPack.
include(${CMAKE_CURRENT_LIST_DIR}/package-rpm.cmake)
include(CPack)
