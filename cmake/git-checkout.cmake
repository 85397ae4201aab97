# SPDX-License-Identifier: MIT
# Whether DIR is the top of a git checkout of its own, and not merely a
# folder inside some other checkout, whose commits are not this tree's.
function(is_git_checkout dir result)
  execute_process(COMMAND git -C "${dir}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  set(checkout FALSE)
  if(failed STREQUAL "0")
    file(REAL_PATH "${dir}" dir_path)
    file(REAL_PATH "${top}" top_path)
    if(dir_path STREQUAL top_path)
      set(checkout TRUE)
    endif()
  endif()
  set(${result} ${checkout} PARENT_SCOPE)
endfunction()

# The time of every time stamp in a package: SOURCE_DATE_EPOCH where it is
# set, else the last commit's, else (in an unpacked source archive, whose
# files all carry the time of its commit) that of NEWS.md.
function(source_date_epoch dir result)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  set(commit_time "")
  is_git_checkout("${dir}" checkout)
  if(checkout)
    execute_process(COMMAND git -C "${dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT commit_time MATCHES "^[0-9]+$")
    file(TIMESTAMP "${dir}/NEWS.md" commit_time "%s" UTC)
  endif()
  set(${result} "${commit_time}" PARENT_SCOPE)
endfunction()
