# SPDX-License-Identifier: MIT
# Read by cpack, from cmake/cpack-project-config.cmake, before it makes an
# RPM: the build must be the glibc 2.17 one, rpmbuild must be there, and
# NEWS.md becomes the package's %changelog.
if(NOT CPACK_GENERATOR STREQUAL "RPM")
  return()
endif()

# An RPM of Debian's own build would need glibc 2.34 and install on no RHEL
# before 9, under the very name of the one that installs on all of them.
if(NOT CPACK_LISTDIR_ZIG_TARGET MATCHES "^[a-z0-9_]+-linux-gnu\\.2\\.17$")
  message(FATAL_ERROR "cpack -G RPM packages the glibc2.17 build, which runs on every glibc "
                      "since 2.17, and this build is not it. Make that one: "
                      "cmake --preset glibc2.17 && cmake --build --preset glibc2.17 && "
                      "(cd build-glibc2.17 && cpack -G RPM)")
endif()

cmake_policy(PUSH)
cmake_policy(SET CMP0109 NEW)  # a program is what may be run
find_program(rpmbuild_path NAMES rpmbuild NO_CACHE)
cmake_policy(POP)
if(NOT rpmbuild_path)
  message(FATAL_ERROR "cpack -G RPM needs rpmbuild (Debian: rpm), which cannot be found")
endif()

# Installed in /usr alone, as Fedora asks: not relocatable, which CPack
# makes every package it can unless told.
set(CPACK_PACKAGE_RELOCATABLE OFF)

# The RPM takes the licence in place of the .deb's copyright and changelog.
string(REPLACE ";debian;" ";rpm;" CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_INSTALL_CMAKE_PROJECTS}")

# NEWS.md as rpm writes a changelog, newest first: a "* DAY MON DD YYYY
# PACKAGER - VERSION" line for each "## VERSION (YYYY-MM-DD)" heading, then
# its "- " items, with their further lines indented; items before the first
# heading are no version's. rpm expands macros in the changelog, so a % is
# doubled.
include("${CMAKE_CURRENT_LIST_DIR}/day-of-week.cmake")
file(READ "${CPACK_LISTDIR_SOURCE_DIR}/NEWS.md" news)
string(ASCII 31 kept_semicolon)
string(REPLACE ";" "${kept_semicolon}" news "${news}")
string(REPLACE "%" "%%" news "${news}")
string(REPLACE "\n" ";" news_lines "${news}")
set(changelog "")
set(in_entry FALSE)
foreach(line IN LISTS news_lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    if(changelog STREQUAL "")
      if(NOT version STREQUAL CPACK_PACKAGE_VERSION)
        message(FATAL_ERROR "NEWS.md: the newest entry is for '${version}', not for "
                            "${CPACK_PACKAGE_VERSION}")
      endif()
      string(APPEND version "-${CPACK_RPM_PACKAGE_RELEASE}")
    else()
      string(APPEND changelog "\n")
    endif()
    set(year ${CMAKE_MATCH_2})
    set(day ${CMAKE_MATCH_4})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day_number "${day}")
    day_of_week(${year} ${month} ${day_number} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    string(APPEND changelog
           "* ${weekday} ${month_name} ${day} ${year} ${CPACK_PACKAGE_CONTACT} - ${version}\n")
    set(in_entry TRUE)
  elseif(line MATCHES "^- (.*)$" AND in_entry)
    string(APPEND changelog "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$" AND in_entry)
    string(APPEND changelog "  ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REPLACE "${kept_semicolon}" ";" changelog "${changelog}")
file(WRITE "${CPACK_RPM_CHANGELOG_FILE}" "${changelog}")
