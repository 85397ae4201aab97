# SPDX-License-Identifier: MIT
# The tool on a FUSE mount, served by the benchmark's fixture. libfuse3 is
# for the fixture alone: where it is missing the cases skip, saying why.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
endif()
set(fuse_fixture "")
if(FUSE3_FOUND)
  add_executable(fuse_fixture ${PROJECT_SOURCE_DIR}/bench/fuse_fixture.cpp)
  target_link_libraries(fuse_fixture PRIVATE PkgConfig::FUSE3)
  set(fuse_fixture $<TARGET_FILE:fuse_fixture>)
else()
  # Only the FUSE cases need it, and they skip, saying why: a build of the
  # tool alone has nothing to warn of.
  message(STATUS "libfuse3 not found through pkg-config (Debian: libfuse3-dev pkg-config): "
                 "the FUSE cases will skip")
endif()
add_end_to_end_tests(fuse_tests $<TARGET_FILE:listdir> fuse_test.cpp)
target_compile_definitions(fuse_tests PRIVATE LISTDIR_FUSE_FIXTURE="${fuse_fixture}")
add_dependencies(fuse_tests listdir)
if(FUSE3_FOUND)
  add_dependencies(fuse_tests fuse_fixture)
endif()
discover_tests(fuse_tests PROPERTIES LABELS fuse)
