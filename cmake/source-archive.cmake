# SPDX-License-Identifier: MIT
# Makes the source archive, for cpack's External generator: the files that
# git tracks at the last commit, as `git archive` makes them, so that
# nothing else in the work tree goes in.
include("${CPACK_LISTDIR_SOURCE_DIR}/cmake/git-checkout.cmake")
is_git_checkout("${CPACK_LISTDIR_SOURCE_DIR}" checkout)
if(NOT checkout)
  message(FATAL_ERROR "The source archive is made by git from a checkout, and "
                      "${CPACK_LISTDIR_SOURCE_DIR} is not the top of one")
endif()
set(archive "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.tar.gz")
execute_process(COMMAND git -C "${CPACK_LISTDIR_SOURCE_DIR}" archive --format=tar.gz
                        "--prefix=${CPACK_PACKAGE_FILE_NAME}/" -o "${archive}" HEAD
                RESULT_VARIABLE failed)
if(NOT failed STREQUAL "0")
  message(FATAL_ERROR "The source archive is made by git from a checkout, and git archive "
                      "failed here: ${failed}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${archive}")
