#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: a zig build's configure and build have zig build the target's C
# and C++ libraries once, one set of some two CPU-minutes, where CMake's
# probes would cost four: they link in the build's own mode. Every zig
# build gets its libraries so (the eight machines', the old glibc's, the
# macOS ones, the fresh roots' and the user nobody's), which keeps CI
# within its time on two cores. Shown on the musl, glibc 2.17, 32-bit ARM
# and Apple silicon builds, each in a zig cache of the check's own: the
# last two link without link time optimization, in modes of their own.
# Needs: cmake ninja-build npm openssl (zig, through .ci/fetch-zig).
# Takes: about two minutes (four sets of zig's libraries, side by side).
# Run alone: bats .ci/checks/zig-libraries.bats

setup_file() {
  load helper
  needs_packages cmake ninja-build openssl
  command -v npm >/dev/null || needs_packages npm
}

setup() { load helper; }

# one_set PRESET: PRESET configures and builds, in a zig cache of its own,
# and zig built each of its libraries once there.
one_set() {
  local build=$BATS_TEST_TMPDIR/build-$1 library
  export ZIG_GLOBAL_CACHE_DIR=$BATS_TEST_TMPDIR/zig-cache-$1
  cmake --preset "$1" -B "$build" -DBUILD_TESTING=OFF >"$build.log" 2>&1 &&
    cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; return 1; }
  [ -x "$build/listdir" ] || { echo "$1 built no listdir"; return 1; }
  for library in libc.a libc_nonshared.a libc++.a libc++abi.a libunwind.a; do
    run find "$ZIG_GLOBAL_CACHE_DIR" -name "$library"
    [ "${#lines[@]}" -le 1 ] || { echo "$1: zig built $library ${#lines[@]} times: ${lines[*]}"; return 1; }
  done
  run find "$ZIG_GLOBAL_CACHE_DIR" -name "libc++.a"
  [ "${#lines[@]}" = 1 ] || { echo "$1: zig built no libc++.a"; return 1; }
}

@test "a zig build's configure and build have zig build its C and C++ libraries once" {
  # musl's probes are CMake's alone; glibc's build adds one of its own;
  # 32-bit ARM and macOS link in modes of their own.
  local preset
  local -A pid
  for preset in musl glibc2.17 musl-armv7 macos-arm64; do
    one_set "$preset" >"$BATS_TEST_TMPDIR/$preset.out" 2>&1 & pid[$preset]=$!
  done
  for preset in "${!pid[@]}"; do
    wait "${pid[$preset]}" || fail "$(cat "$BATS_TEST_TMPDIR/$preset.out")"
  done
}
