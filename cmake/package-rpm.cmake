# SPDX-License-Identifier: MIT
# The RPM, for Fedora, RHEL, SUSE and Amazon Linux: `cpack -G RPM` in the
# glibc2.17 build makes listdir-VERSION-1.ARCH.rpm, which needs no symbol
# of the C library newer than glibc 2.17. cmake/cpack-rpm.cmake checks the
# build and the tools when cpack runs; the rest is set here.
if(WIN32)
  return()
endif()

# Only the RPM takes the licence file, in the place that rpm gives it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}
        COMPONENT rpm EXCLUDE_FROM_ALL)

# The description is the README's first paragraph, without its backticks,
# filled to 72 columns; the summary is project()'s, as the README's first
# sentence names the tool, which a summary must not.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/README.md readme_lines)
set(paragraph "")
foreach(line IN LISTS readme_lines)
  if(line MATCHES "^#")
    continue()
  elseif(line STREQUAL "")
    if(paragraph)
      break()
    endif()
  else()
    string(APPEND paragraph " ${line}")
  endif()
endforeach()
string(REPLACE "`" "" paragraph "${paragraph}")
string(REGEX REPLACE "[ \t]+" ";" words "${paragraph}")
set(description "")
set(filled_line "")
foreach(word IN LISTS words)
  string(LENGTH "${filled_line} ${word}" length)
  if(filled_line AND length GREATER 72)
    string(APPEND description "${filled_line}\n")
    set(filled_line "${word}")
  elseif(filled_line)
    string(APPEND filled_line " ${word}")
  else()
    set(filled_line "${word}")
  endif()
endforeach()
string(APPEND description "${filled_line}")

set(CPACK_RPM_PACKAGE_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${description}")
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/File")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# The folders that every system has, which its filesystem package owns.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/${PROJECT_NAME}/LICENSE")
# CPack has staged the files as they ship: stripped, the man page gzipped.
# rpm's own steps would do it again, and Debian's brp-compress fails under
# a /bin/sh that is not bash.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
# The package's own folder gets the same mode under any umask.
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# RHEL 7, Amazon Linux 2 and SUSE 12 have an rpm that reads xz, not zstd.
set(CPACK_RPM_COMPRESSION_TYPE xz)
# cmake/cpack-rpm.cmake writes NEWS.md there as the package's %changelog.
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
# The build's time is the commit's (SOURCE_DATE_EPOCH, which
# cmake/cpack-project-config.cmake sets), every file's time is clamped to
# it, and the build host is no machine's name: two builds give one package.
# zig's binary has no build ID, so rpm makes no /usr/lib/.build-id links.
set(CPACK_RPM_SPEC_MORE_DEFINE
    "%define packager ${LISTDIR_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none")
# The build that cmake/cpack-rpm.cmake requires.
set(CPACK_LISTDIR_ZIG_TARGET "${LISTDIR_ZIG_TARGET}")
