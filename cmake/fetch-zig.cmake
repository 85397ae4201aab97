# SPDX-License-Identifier: MIT
# The zig of a build with cmake/zig.cmake, where LISTDIR_ZIG names none:
# .ci/fetch-zig fetches the pinned one once and checks it. Included before
# project(), so that a failed fetch stops the configure with its own error
# alone, before CMake looks for a compiler and a build program.
set(LISTDIR_ZIG "" CACHE FILEPATH "zig 0.11; by default the one that .ci/fetch-zig fetches")
if(NOT LISTDIR_ZIG)
  set(LISTDIR_ZIG "$ENV{LISTDIR_ZIG}")
endif()
if(NOT LISTDIR_ZIG)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../.ci/fetch-zig" OUTPUT_VARIABLE LISTDIR_ZIG
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fetch_failed)
  if(fetch_failed)
    message(FATAL_ERROR "cmake/fetch-zig.cmake: .ci/fetch-zig could not fetch zig (it says why above); "
                        "-DLISTDIR_ZIG=PATH names a zig 0.11 of your own")
  endif()
  set(LISTDIR_ZIG "${LISTDIR_ZIG}" CACHE FILEPATH "" FORCE)
endif()
