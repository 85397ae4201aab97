# SPDX-License-Identifier: MIT
# Run by cpack once the files are staged: each staged file and folder gets
# the time of SOURCE_DATE_EPOCH, which the archives keep, in place of the
# time it was built. Where no `touch` is at hand (Windows) the build times
# stay.
find_program(TOUCH_PROGRAM touch)
if(TOUCH_PROGRAM)
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  execute_process(COMMAND "${TOUCH_PROGRAM}" -h -d "@$ENV{SOURCE_DATE_EPOCH}" --
                          "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
                  RESULT_VARIABLE failed)
  if(NOT failed STREQUAL "0")
    message(FATAL_ERROR "cannot set the time stamps of the staged files: ${failed}")
  endif()
endif()
