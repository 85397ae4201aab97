#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: under AddressSanitizer and UndefinedBehaviorSanitizer every suite
# passes, with no sanitizer report, against a tool that carries both; the
# test preset's options report a leak (LeakSanitizer) and a read past a
# block, made on purpose, each naming its line of source, and the build's
# own flags stop a signed overflow at its report, which names its line in
# its stack too, and whose case fails on a build that recovers; a name at
# the very end of its block is copied
# within it (the readdir(3) backend's cases); a build declares each
# sanitizer's cases where its -fsanitize= names that sanitizer, and only
# there, whatever else its flags say.
# Needs: g++, cmake, ninja-build, libgtest-dev, python3.
# Takes: about 2 minutes.
# Run alone: bats .ci/checks/asan.bats

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build libgtest-dev python3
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

@test "under the test preset's options, the signed overflow case fails on a build that recovers" {
  # The case runs under options of its own, without the preset's
  # halt_on_error, so that the build's flags are what must stop it.
  local build=$BATS_TEST_TMPDIR/build
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined >/dev/null
  cmake --build "$build" --target memcheck_faults >/dev/null
  local options
  options=$(python3 -c 'import json, sys
preset = [p for p in json.load(open(sys.argv[1]))["testPresets"] if p["name"] == "asan"][0]
print(*(f"{name}={value}" for name, value in preset["environment"].items()))' CMakePresets.json)
  [[ $options == *UBSAN_OPTIONS=*halt_on_error=1* ]] || fail "the asan test preset does not halt: $options"
  run env $options ctest --test-dir "$build" -R '^ubsan\.finds\.signed-overflow$' --output-on-failure
  assert_failure
  assert_output --regexp 'runtime error: signed integer overflow.*exit status 0'
}

@test "the asan build's tool carries both sanitizers" {
  [ -x build-asan/listdir ] || doc_run CONTRIBUTING.md 'cmake --preset asan'
  run nm build-asan/listdir
  assert_output --partial '__asan_init'
  assert_output --partial '__ubsan_handle_'
}

@test "a build declares each sanitizer's cases where its -fsanitize= names it, and only there" {
  local flags cases
  while IFS='|' read -r flags cases; do
    cmake -S . -B "$BATS_TEST_TMPDIR/build" -G Ninja -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    run bash -c 'ctest --test-dir "$1" -N | grep -oE "(asan|ubsan)\.finds\.[a-z-]+" | xargs' - \
      "$BATS_TEST_TMPDIR/build"
    [ "$output" = "$cases" ] || fail "with '$flags': '$output', not '$cases'"
    rm -rf "$BATS_TEST_TMPDIR/build"
  done <<'EOF'
-fsanitize=address,undefined|asan.finds.leak asan.finds.invalid-read ubsan.finds.signed-overflow
-fsanitize=address -fno-sanitize-recover=undefined|asan.finds.leak asan.finds.invalid-read
-fsanitize=undefined -fno-sanitize=address|
-O2|
EOF
}
