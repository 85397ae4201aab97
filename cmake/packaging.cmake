# SPDX-License-Identifier: MIT
# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb that lintian passes on POSIX, a ZIP on Windows, and the source
# archive. All three come out byte for byte the same from one commit.

include(GNUInstallDirs)

# The install records what it wrote in the build folder, for the uninstall.
# Records that another user's install left there (root's, after a sudo
# install) cannot be written: such an install would stop after copying
# its files and lose both installs' records, so it stops before it copies
# anything, saying why. A first rule, so that it runs before the others.
install(CODE "set(listdir_records [==[${PROJECT_BINARY_DIR}/install_manifest.txt]==]
                                  [==[${PROJECT_BINARY_DIR}/install_destdir.txt]==])")
install(CODE [[
  if(NOT CMAKE_INSTALL_COMPONENT)
    foreach(record IN LISTS listdir_records)
      if(EXISTS "${record}")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${record}"
                        RESULT_VARIABLE unwritable OUTPUT_QUIET ERROR_QUIET)
        if(unwritable)
          message(FATAL_ERROR "Not installing: ${record} records an install by another user "
                              "(root's, after sudo?), which this one cannot write over. Remove "
                              "that install first, as that user (sudo cmake --build ... --target "
                              "uninstall), or install from a build folder of your own "
                              "(cmake -S . -B build-user).")
        endif()
      endif()
    endforeach()
  endif()
]])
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

if(WIN32)
  # One folder, as Windows users unpack it, with text files in CR LF as
  # Notepad and `type` show them; no man page, which Windows has no reader
  # for.
  # What the .exe needs and carries depends on the compiler's runtime.
  if(MSVC)
    set(LISTDIR_RUNTIME_TEXT
        "listdir.exe carries Microsoft's C runtime in itself and needs only
KERNEL32.dll, which every Windows has. It finds entries with the runtime's
_findfirst64i32, _findnext64i32 and _findclose.")
    set(notices doc/windows/NOTICES-msvc.txt)
  else()
    set(LISTDIR_RUNTIME_TEXT
        "listdir.exe needs only KERNEL32.dll and msvcrt.dll, which every Windows
has. It finds entries with msvcrt.dll's _findfirst64, _findnext64 and
_findclose.")
    set(notices doc/windows/NOTICES-mingw-w64.txt)
  endif()
  install(TARGETS listdir RUNTIME DESTINATION .)
  # Every line ends in CR LF, those of the texts put in included: CMake
  # writes them so on any host, in a second pass, as it leaves the line
  # ends inside a value put in as they are.
  function(configure_windows_text source output)
    configure_file(${source} ${output}.lf @ONLY)
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/${output}.lf ${output} @ONLY NEWLINE_STYLE CRLF)
  endfunction()
  configure_windows_text(doc/windows/README.txt README.txt)
  configure_windows_text(${notices} NOTICES.txt)
  configure_windows_text(LICENSE LICENSE.txt)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/NOTICES.txt
                ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  install(TARGETS listdir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The man page takes its version from project() and its date from NEWS.md.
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
  # Only the .deb takes these: `cmake --install` leaves them out.
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
                                   "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
endif()

# The static PIE over musl, for any Linux, as a tarball of its own:
# listdir-VERSION-ARCH-linux-musl.tar.gz.
if(LISTDIR_STATIC AND LISTDIR_ZIG_TARGET MATCHES "^([a-z0-9_]+)-linux-musl$")
  set(LISTDIR_TARBALL_ARCH ${CMAKE_MATCH_1})
  set(tarball_name ${PROJECT_NAME}-${PROJECT_VERSION}-${LISTDIR_TARBALL_ARCH}-linux-musl)
  configure_file(doc/linux/README.in README-linux @ONLY)
  add_custom_target(tarball
    COMMAND ${CMAKE_COMMAND} -DNAME=${tarball_name} -DBINARY=$<TARGET_FILE:listdir>
            -DMAN_PAGE=${PROJECT_BINARY_DIR}/listdir.1 -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DREADME=${PROJECT_BINARY_DIR}/README-linux -DOBJCOPY=${LISTDIR_ZIG}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/linux-tarball.cmake
    DEPENDS listdir VERBATIM)
endif()

# install_manifest.txt names the installed files without the DESTDIR they
# went under, so a whole install records it beside the manifest for the
# uninstall, which takes away exactly those files. cpack installs by
# component and leaves both files alone.
install(CODE "set(listdir_destdir_record [==[${PROJECT_BINARY_DIR}/install_destdir.txt]==])")
install(CODE [[
  if(NOT CMAKE_INSTALL_COMPONENT)
    set(destdir "$ENV{DESTDIR}")
    if(NOT destdir STREQUAL "")
      file(REAL_PATH "${destdir}" destdir)
    endif()
    file(WRITE "${listdir_destdir_record}" "${destdir}")
  endif()
]])
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DDESTDIR_RECORD=${PROJECT_BINARY_DIR}/install_destdir.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Runs inside cpack: the time stamps of every package, and the source
# archive, which is what git tracks, as `git archive` makes it.
set(CPACK_LISTDIR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project-config.cmake)
set(CPACK_LISTDIR_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-debian-strip.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/cpack-staged-times.cmake)
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/source-archive.cmake)
include(cmake/package-rpm.cmake)
include(CPack)
