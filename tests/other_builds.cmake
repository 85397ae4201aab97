# SPDX-License-Identifier: MIT
# Every end-to-end case again, against another build of the tool, each
# named by a cache variable: LISTDIR_32BIT_BINARY, built with -m32;
# LISTDIR_READDIR_BINARY, built with -DLISTDIR_READDIR=ON; LISTDIR_MUSL_BINARY,
# the static PIE over musl; LISTDIR_GLIBC217_BINARY, linked against glibc
# 2.17's symbols (both built with cmake/zig.cmake); and
# LISTDIR_AARCH64_BINARY, the aarch64 static PIE over musl, which runs
# under qemu-user (Debian: qemu-user), so that strace cannot fail its calls.
set(LISTDIR_32BIT_BINARY "" CACHE FILEPATH "A 32-bit listdir to test")
set(LISTDIR_READDIR_BINARY "" CACHE FILEPATH "A listdir that searches with readdir(3) to test")
set(LISTDIR_MUSL_BINARY "" CACHE FILEPATH "A static listdir over musl to test")
set(LISTDIR_GLIBC217_BINARY "" CACHE FILEPATH "A listdir linked against glibc 2.17 to test")
set(LISTDIR_AARCH64_BINARY "" CACHE FILEPATH "An aarch64 listdir to test under qemu-user")
set(all_end_to_end_sources listdir_test.cpp faults_test.cpp posix_faults_test.cpp
                           fault_injection_test.cpp)
foreach(build IN ITEMS 32bit readdir musl glibc217 aarch64)
  string(TOUPPER ${build} variable)
  if(NOT LISTDIR_${variable}_BINARY)
    continue()
  endif()
  set(how "")
  if(build MATCHES "^(musl|aarch64)$")
    list(APPEND how MUSL)
  endif()
  if(build STREQUAL "aarch64")
    find_program(QEMU_AARCH64_PROGRAM qemu-aarch64 REQUIRED)
    list(APPEND how EMULATOR ${QEMU_AARCH64_PROGRAM})
  endif()
  add_end_to_end_tests(listdir_${build}_tests ${LISTDIR_${variable}_BINARY} ${how}
                       ${all_end_to_end_sources})
  discover_tests(listdir_${build}_tests TEST_PREFIX ${build}. PROPERTIES LABELS ${build})
endforeach()
