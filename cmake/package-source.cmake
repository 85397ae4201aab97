# SPDX-License-Identifier: MIT
# The source archive (`cmake --build build --target package_source`): what
# git tracks at the last commit, as `git archive` makes it, through cpack's
# External generator and cmake/source-archive.cmake.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/source-archive.cmake)
