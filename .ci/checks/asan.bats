#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: under AddressSanitizer and UndefinedBehaviorSanitizer every suite
# passes, with no sanitizer report, against a tool that carries both; the
# test preset's options report a leak (LeakSanitizer) and a read past a
# block, made on purpose, and the build's own flags stop a signed overflow
# at its report; a name at the very end of its block is copied
# within it (the readdir(3) backend's cases).
# Needs: g++, cmake, ninja-build, libgtest-dev.
# Takes: about 2 minutes.
# Run alone: bats .ci/checks/asan.bats

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build libgtest-dev
}

setup() { load helper; }

@test "every suite passes under AddressSanitizer and UndefinedBehaviorSanitizer" {
  run doc_run CONTRIBUTING.md 'cmake --preset asan'
  assert_success
  assert_output --regexp '100% tests passed, 0 tests failed out of [1-9]'
  refute_output --regexp 'ERROR: (Address|Leak)Sanitizer|runtime error:'
  # Under the test preset's options, a leak and a read past a block made on
  # purpose are reported.
  assert_output --regexp 'asan\.finds\.leak \.+ +Passed'
  assert_output --regexp 'asan\.finds\.invalid-read \.+ +Passed'
  assert_output --regexp 'ubsan\.finds\.signed-overflow \.+ +Passed'
}

@test "the asan build's tool carries both sanitizers" {
  [ -x build-asan/listdir ] || doc_run CONTRIBUTING.md 'cmake --preset asan'
  run nm build-asan/listdir
  assert_output --partial '__asan_init'
  assert_output --partial '__ubsan_handle_'
}
