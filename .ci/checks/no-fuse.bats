#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: where libfuse3 is missing, the default build still configures,
# warning of nothing, and builds; and its FUSE cases skip, each saying
# that libfuse3 is missing and naming Debian's package.
# Needs: g++ cmake ninja-build libgtest-dev pkg-config.
# Takes: about 1 minute.
# Run alone: bats .ci/checks/no-fuse.bats

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build libgtest-dev pkg-config
}

setup() { load helper; }

@test "without libfuse3 the build configures and builds, and its FUSE cases skip, saying why" {
  # pkg-config finds nothing in an empty folder, libfuse3 among it.
  local build=$BATS_TEST_TMPDIR/build
  mkdir "$BATS_TEST_TMPDIR/no-libraries"
  run env PKG_CONFIG_LIBDIR="$BATS_TEST_TMPDIR/no-libraries" cmake -S . -B "$build" -G Ninja
  assert_success
  assert_line --partial "libfuse3 not found through pkg-config (Debian: libfuse3-dev pkg-config)"
  refute_line --regexp '^CMake [A-Za-z ]*(Warning|Error)'
  run cmake --build "$build" --target listdir fuse_tests
  assert_success
  run ctest --test-dir "$build" -L fuse -V
  assert_success
  assert_line --regexp '^[0-9/ ]*Test +#[0-9]+: Fuse\..*Skipped'
  refute_line --regexp '^[0-9/ ]*Test +#[0-9]+: Fuse\..*Passed'
  assert_output --partial "the FUSE fixture is not built: libfuse3 is missing (Debian: libfuse3-dev"
}
