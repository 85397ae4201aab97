#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: a zig build's configure and build have zig build the target's C
# and C++ libraries once, one set of some two CPU-minutes, where CMake's
# probes would cost four: they link in the build's own mode. Every zig
# build gets its libraries so (the eight machines', the old glibc's, the
# macOS ones, the fresh roots' and the user nobody's), which keeps CI
# within its time on two cores. Shown on the musl build, in a zig cache of
# the check's own; 32-bit ARM's mode, without link time optimization, is
# read only.
# Needs: cmake ninja-build npm openssl (zig, through .ci/fetch-zig).
# Takes: about a minute on two cores or more (one set of zig's libraries).
# Run alone: bats .ci/checks/zig-libraries.bats

setup_file() {
  load helper
  needs_packages cmake ninja-build openssl
  command -v npm >/dev/null || needs_packages npm
}

setup() { load helper; }

@test "a zig build's configure and build have zig build its C and C++ libraries once" {
  local build=$BATS_TEST_TMPDIR/build library
  export ZIG_GLOBAL_CACHE_DIR=$BATS_TEST_TMPDIR/zig-cache
  run cmake --preset musl -B "$build"
  assert_success
  run cmake --build "$build"
  assert_success
  [ -x "$build/listdir" ]
  for library in libc.a libc++.a libc++abi.a libunwind.a; do
    run find "$ZIG_GLOBAL_CACHE_DIR" -name "$library"
    assert_success
    [ "${#lines[@]}" = 1 ] || fail "zig built $library ${#lines[@]} times: ${lines[*]}"
  done
}
