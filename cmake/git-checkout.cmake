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

# The newest release date of NEWS.md ("## 1.1.0 (2026-12-21)"), at midnight
# UTC, in seconds since the epoch: the civil date's count of days, by
# Howard Hinnant's days_from_civil.
function(news_release_epoch news result)
  file(STRINGS "${news}" newest_release REGEX "^## " LIMIT_COUNT 1)
  if(NOT newest_release MATCHES "^## [^ ]+ \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    message(FATAL_ERROR "${news}: the newest heading, '${newest_release}', has no date")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  set(${result} "${epoch}" PARENT_SCOPE)
endfunction()

# The time of every time stamp in a package: SOURCE_DATE_EPOCH where it is
# set, else the last commit's, else (in an unpacked source archive, whose
# files carry whatever times its unpacking gave them) the date of the
# newest release in NEWS.md.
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
    news_release_epoch("${dir}/NEWS.md" commit_time)
  endif()
  set(${result} "${commit_time}" PARENT_SCOPE)
endfunction()
