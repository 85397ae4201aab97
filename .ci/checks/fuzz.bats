#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the fuzz target builds with warnings as errors (in every compile
# command, and a warning fails one), and its bounded run from the seeds (30
# seconds, `ctest --preset fuzz`) finds no crash, no leak and no undefined
# behaviour in the path handling. Its final stats are shown. (clang-tidy of
# the fuzz target is in lint.bats.)
# Needs: clang libclang-rt-14-dev cmake ninja-build.
# Takes: about a minute (the build, then 30 seconds of fuzzing).
# Run alone: bats .ci/checks/fuzz.bats

setup_file() {
  load helper
  needs_packages clang libclang-rt-14-dev ninja-build cmake
}

setup() { load helper; }

@test "the fuzzer's bounded run from the seeds finds nothing, with warnings as errors" {
  run doc_run CONTRIBUTING.md 'cmake --preset fuzz &&'
  assert_success
  run warnings_are_errors build-fuzz
  assert_success
  # libFuzzer's last lines: the runs it made in its time, and its stats.
  run grep -E '^(Done [0-9]+ runs in [0-9]+ second|stat::)' build-fuzz/Testing/Temporary/LastTest.log
  assert_success
  assert_line --regexp '^Done [0-9]+ runs in (29|[3-9][0-9]) second'
  assert_line --regexp '^stat::number_of_executed_units: [1-9][0-9]*$'
  sed 's/^/# /' <<<"$output" >&3
}
