# SPDX-License-Identifier: MIT
# Every end-to-end case again, against another build of the tool, each
# named by a cache variable: LISTDIR_32BIT_BINARY, built with -m32;
# LISTDIR_READDIR_BINARY, built with -DLISTDIR_READDIR=ON; LISTDIR_MUSL_BINARY,
# the static PIE over musl; LISTDIR_GLIBC217_BINARY, linked against glibc
# 2.17's symbols (both built with cmake/zig.cmake); and the static PIEs
# over musl of the other Linux machines, LISTDIR_MACHINE_BINARY for each
# of I686, AARCH64, ARMV7, RISCV64, PPC64LE, PPC64 and MIPS64EL. All but
# i686 run under qemu-user (Debian: qemu-user), so that strace cannot fail
# their calls. Each of those builds holds its unit tests too
# (other_machine.cmake), which run here with its end-to-end cases.
set(LISTDIR_32BIT_BINARY "" CACHE FILEPATH "A 32-bit listdir to test")
set(LISTDIR_READDIR_BINARY "" CACHE FILEPATH "A listdir that searches with readdir(3) to test")
set(LISTDIR_MUSL_BINARY "" CACHE FILEPATH "A static listdir over musl to test")
set(LISTDIR_GLIBC217_BINARY "" CACHE FILEPATH "A listdir linked against glibc 2.17 to test")
# Each machine but this one, and qemu-user's name for it where this one
# cannot run it.
include(${PROJECT_SOURCE_DIR}/cmake/linux-machines.cmake)
set(other_machines ${LISTDIR_LINUX_MACHINES})
list(FILTER other_machines EXCLUDE REGEX "^x86_64:")
list(TRANSFORM other_machines REPLACE "^[^:]*:(.*)$" "\\1")
set(all_end_to_end_sources listdir_test.cpp faults_test.cpp posix_faults_test.cpp
                           fault_injection_test.cpp)
foreach(machine IN LISTS other_machines)
  string(REGEX REPLACE ":.*" "" machine "${machine}")
  string(TOUPPER ${machine} variable)
  set(LISTDIR_${variable}_BINARY "" CACHE FILEPATH "A static listdir over musl for ${machine} to test")
endforeach()
foreach(build IN ITEMS 32bit readdir musl glibc217 ${other_machines})
  set(qemu_machine "")
  if(build MATCHES "^(.*):(.*)$")
    set(build ${CMAKE_MATCH_1})
    set(qemu_machine ${CMAKE_MATCH_2})
  endif()
  string(TOUPPER ${build} variable)
  if(NOT LISTDIR_${variable}_BINARY)
    continue()
  endif()
  set(how "")
  if(NOT build MATCHES "^(32bit|readdir|glibc217)$")
    list(APPEND how MUSL)
  endif()
  if(build MATCHES "^mips")
    list(APPEND how ENAMETOOLONG 78)  # MIPS numbers its errors past 34 apart
  endif()
  if(qemu_machine)
    find_program(QEMU_${variable}_PROGRAM qemu-${qemu_machine})
    if(NOT QEMU_${variable}_PROGRAM)
      add_test(NAME ${build}.end_to_end COMMAND ${CMAKE_COMMAND} -E echo
               "skipped: qemu-${qemu_machine} is missing (Debian: qemu-user)")
      set_tests_properties(${build}.end_to_end PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: "
                                                          LABELS ${build})
    else()
      list(APPEND how EMULATOR ${QEMU_${variable}_PROGRAM})
    endif()
  endif()
  if(NOT qemu_machine OR QEMU_${variable}_PROGRAM)
    add_end_to_end_tests(listdir_${build}_tests ${LISTDIR_${variable}_BINARY} ${how}
                         ${all_end_to_end_sources})
    discover_tests(listdir_${build}_tests TEST_PREFIX ${build}. PROPERTIES LABELS ${build})
  endif()
  if(build MATCHES "^(32bit|readdir|musl|glibc217)$")
    continue()
  endif()
  # The build's own unit tests, which its tests/unit_tests.cmake declares
  # once it is built.
  get_filename_component(build_dir "${LISTDIR_${variable}_BINARY}" DIRECTORY)
  set(unit_tests "${CMAKE_CURRENT_BINARY_DIR}/${build}_unit_tests.cmake")
  file(WRITE "${unit_tests}" "if(EXISTS \"${build_dir}/tests/unit_tests.cmake\")
  include(\"${build_dir}/tests/unit_tests.cmake\")
else()
  add_test(${build}.unit_tests_not_built \"${CMAKE_COMMAND}\" -E false)
  set_tests_properties(${build}.unit_tests_not_built PROPERTIES LABELS ${build})
endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${unit_tests}")
endforeach()
