#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: clang++ builds the tool and its tests with warnings as errors (in
# every compile command, and a warning fails one), every suite passes
# against its build, and its tool needs the C library alone.
# Needs: clang, libclang-rt-14-dev, cmake, ninja-build, libgtest-dev.
# Takes: about 2 minutes.
# Run alone: bats .ci/checks/clang.bats

setup_file() {
  load helper
  needs_packages clang libclang-rt-14-dev ninja-build cmake libgtest-dev
}

setup() { load helper; }

@test "clang++ builds with warnings as errors, and every suite passes" {
  run doc_run CONTRIBUTING.md 'cmake --preset clang && cmake --build --preset clang && ctest'
  assert_success
  assert_output --regexp '100% tests passed, 0 tests failed out of [1-9]'
  run warnings_are_errors build-clang
  assert_success
}

@test "clang's listdir needs the C library alone, where clang links all it is given" {
  # Unlike Debian's g++, clang passes --as-needed to no link of its own.
  [ -x build-clang/listdir ] || doc_run CONTRIBUTING.md 'cmake --preset clang && cmake --build'
  run libraries_needed build-clang/listdir
  assert_output "[libc.so.6]"
}
