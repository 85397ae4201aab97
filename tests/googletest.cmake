# SPDX-License-Identifier: MIT
# Where GoogleTest comes from, for tests/CMakeLists.txt: it sets GTest_FOUND.
#
# A cross build finds no GoogleTest for its target: it builds GoogleTest's
# sources (Debian's googletest package: /usr/src/googletest) with the tests.
set(LISTDIR_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest's sources, built with the tests")
if(LISTDIR_GTEST_SOURCE_DIR)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)  # its link time optimization as ours
  add_subdirectory(${LISTDIR_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
  # Its warnings are not this project's to fix, and link time optimization
  # would only bring them back at the link.
  foreach(gtest_target IN ITEMS gtest gtest_main)
    target_compile_options(${gtest_target} PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
    set_target_properties(${gtest_target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF
                                                     INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)
  endforeach()
  set(GTest_FOUND TRUE)
else()
  find_package(GTest)
endif()
