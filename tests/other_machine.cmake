# SPDX-License-Identifier: MIT
# A Linux build for another machine (cmake/zig.cmake: LISTDIR_MACHINE)
# holds its unit tests alone, run on their own machine's word size and
# byte order: on this machine where it runs their code (x86_64, i686),
# under qemu-user (Debian: qemu-user) elsewhere. The suites build of this
# machine runs them with the build's end-to-end suites (other_builds.cmake)
# through tests/unit_tests.cmake, which names each case MACHINE.SUITE.CASE
# and labels it MACHINE.
set(unit_tests_file "${CMAKE_CURRENT_BINARY_DIR}/unit_tests.cmake")
# zig 0.11 writes mips64's unwind tables with absolute addresses, which a
# PIE cannot hold: the tests, which throw, link there as a static binary at
# a fixed address. The tool throws nothing and stays a PIE.
if(LISTDIR_MACHINE STREQUAL "mips64el")
  set_property(TARGET unit_tests PROPERTY POSITION_INDEPENDENT_CODE OFF)
endif()
if(LISTDIR_QEMU_MACHINE)
  find_program(LISTDIR_QEMU_PROGRAM qemu-${LISTDIR_QEMU_MACHINE})
  if(NOT LISTDIR_QEMU_PROGRAM)
    file(WRITE "${unit_tests_file}" "add_test(${LISTDIR_MACHINE}.unit_tests \"${CMAKE_COMMAND}\" -E echo
  \"skipped: qemu-${LISTDIR_QEMU_MACHINE} is missing (Debian: qemu-user)\")
set_tests_properties(${LISTDIR_MACHINE}.unit_tests PROPERTIES
  SKIP_REGULAR_EXPRESSION \"^skipped: \" LABELS ${LISTDIR_MACHINE})\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${unit_tests_file}")
    return()
  endif()
  set_property(TARGET unit_tests PROPERTY CROSSCOMPILING_EMULATOR "${LISTDIR_QEMU_PROGRAM}")
endif()
discover_tests(unit_tests TEST_PREFIX ${LISTDIR_MACHINE}. PROPERTIES LABELS ${LISTDIR_MACHINE})
get_property(discovered DIRECTORY PROPERTY TEST_INCLUDE_FILES)
list(TRANSFORM discovered REPLACE "(.+)" "include(\"\\1\")\n")
file(WRITE "${unit_tests_file}" ${discovered})
