# SPDX-License-Identifier: MIT
# Writes NEWS.md as a Debian changelog, the form the package ships:
#   cmake -DNEWS=NEWS.md -DOUTPUT=changelog -DPACKAGE=listdir -DVERSION=1.1.0
#         -DMAINTAINER="Name <address>" -P debian-changelog.cmake
# NEWS.md has a "## VERSION (YYYY-MM-DD)" heading for each version, newest
# first, each followed by "- " items whose further lines are indented;
# items before the first heading are no version's, and are left out.
# The newest heading must name VERSION, so that NEWS cannot fall behind.

include("${CMAKE_CURRENT_LIST_DIR}/day-of-week.cmake")
# One list item a line; a semicolon would split an item, so it is kept
# aside as a control character until the end.
file(READ "${NEWS}" news)
string(ASCII 31 kept_semicolon)
string(REPLACE ";" "${kept_semicolon}" news "${news}")
string(REPLACE "\n" ";" lines "${news}")
set(changelog "")
set(entry "")
set(newest "")

macro(close_entry)
  if(entry)
    string(APPEND changelog "${entry}\n -- ${MAINTAINER}  ${entry_date}\n\n")
    set(entry "")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    close_entry()
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    day_of_week(${year} ${month} ${day} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    set(entry_date "${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000")
    set(entry "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    if(NOT newest)
      set(newest ${version})
    endif()
  elseif(line MATCHES "^- (.*)$" AND entry)
    string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$" AND entry)
    string(APPEND entry "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()

if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${NEWS}: the newest entry is for '${newest}', not for ${VERSION}")
endif()
string(REPLACE "${kept_semicolon}" ";" changelog "${changelog}")
file(WRITE "${OUTPUT}" "${changelog}")
