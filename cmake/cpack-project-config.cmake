# SPDX-License-Identifier: MIT
# Read by cpack before it makes each package. Every time stamp in the
# packages is the time of the last commit, unless SOURCE_DATE_EPOCH gives
# one, so that two builds of one commit give the same bytes wherever and
# whenever they run.
include("${CPACK_LISTDIR_SOURCE_DIR}/cmake/git-checkout.cmake")
source_date_epoch("${CPACK_LISTDIR_SOURCE_DIR}" epoch)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
# A ZIP keeps local times: the same instant must give the same bytes in
# every time zone.
set(ENV{TZ} UTC)

# CPack reads the folder it stages in as a glob pattern, and from a path
# with [ or ] in it packs nothing at all, yet reports success. The source
# archive, which git makes, is not staged.
if(NOT CPACK_GENERATOR STREQUAL "External")
  if(DEFINED CPACK_PACKAGE_DIRECTORY)
    set(staging_parent "${CPACK_PACKAGE_DIRECTORY}")
  else()
    set(staging_parent "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(staging_parent MATCHES "[][]")
    message(FATAL_ERROR "cpack cannot package in '${staging_parent}', whose path holds [ or ]: "
                        "run it from a build folder without them, or pass one with -B")
  endif()
endif()

# Without dpkg-shlibdeps CPack makes a .deb with no Depends, and says
# nothing; without file it fails with a message that names no package.
# objcopy takes out what Debian's own strip step takes out.
if(CPACK_GENERATOR STREQUAL "DEB")
  cmake_policy(SET CMP0109 NEW)  # a program is what may be run
  function(require_tool tool package)
    find_program(tool_path NAMES "${tool}" NO_CACHE)
    if(NOT tool_path)
      message(FATAL_ERROR "cpack -G DEB needs ${tool} (Debian: ${package}), which cannot be found")
    endif()
  endfunction()
  require_tool(dpkg-shlibdeps dpkg-dev)
  require_tool(file file)
  require_tool("${CPACK_LISTDIR_OBJCOPY}" binutils)
endif()

include("${CPACK_LISTDIR_SOURCE_DIR}/cmake/cpack-rpm.cmake")
