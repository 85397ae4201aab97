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
