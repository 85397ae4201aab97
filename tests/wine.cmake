# SPDX-License-Identifier: MIT
# The tests and the tool under wine, with a prefix of their own in the build
# tree, and quiet.
set(windows_path_prefix "")
if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_HOST_UNIX)
  find_program(WINE64_PROGRAM wine64 PATHS /usr/lib/wine REQUIRED)
  find_program(WINESERVER_PROGRAM wineserver PATHS /usr/lib/wine REQUIRED)
  set(wine ${PROJECT_BINARY_DIR}/wine)
  file(CONFIGURE OUTPUT ${wine} @ONLY CONTENT [[#!/bin/sh
export WINEPREFIX='@PROJECT_BINARY_DIR@/wineprefix' WINEDEBUG=-all
exec "${WINE_PROGRAM:-@WINE64_PROGRAM@}" "$@"
]])
  file(CHMOD ${wine} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${wine})
  # The prefix is made once, before the first test program is asked for its
  # cases, which takes wine some seconds.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/wineprefix/system.reg
                     COMMAND ${wine} wineboot --init
                     COMMENT "Making the wine prefix" VERBATIM)
  add_custom_target(wine_prefix DEPENDS ${PROJECT_BINARY_DIR}/wineprefix/system.reg)
  # wine maps the POSIX root to the drive Z:.
  set(windows_path_prefix "Z:")
  # One persistent wineserver for the whole run, so that each case starts
  # in milliseconds; the prefix is made before the first case. The servers
  # outlive the command, so they must not hold on to ctest's output pipe,
  # and wineserver wants the prefix's folder to be there.
  set(wine_log ${CMAKE_CURRENT_BINARY_DIR}/wine-start.log)
  add_test(NAME wine.start COMMAND sh -c
           "mkdir -p '${PROJECT_BINARY_DIR}/wineprefix' \
            && WINE_PROGRAM='${WINESERVER_PROGRAM}' '${wine}' -p >'${wine_log}' 2>&1 </dev/null \
            && '${wine}' wineboot --init >>'${wine_log}' 2>&1 </dev/null \
            || { cat '${wine_log}'; exit 1; }")
  add_test(NAME wine.stop COMMAND sh -c "WINE_PROGRAM='${WINESERVER_PROGRAM}' '${wine}' -k || true")
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
  set(wine_fixture FIXTURES_REQUIRED wine)
endif()
