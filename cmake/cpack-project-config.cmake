# SPDX-License-Identifier: MIT
# Read by cpack before it makes each package. Every time stamp in the
# packages is the time of the last commit, unless SOURCE_DATE_EPOCH gives
# one, so that two builds of one commit give the same bytes wherever and
# whenever they run.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_LISTDIR_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_failed ERROR_QUIET)
  if(NOT git_failed STREQUAL "0" OR NOT commit_time MATCHES "^[0-9]+$")
    # No checkout, as in an unpacked source archive, whose files all carry
    # the time of its commit.
    file(TIMESTAMP "${CPACK_LISTDIR_SOURCE_DIR}/NEWS.md" commit_time "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()
# A ZIP keeps local times: the same instant must give the same bytes in
# every time zone.
set(ENV{TZ} UTC)
