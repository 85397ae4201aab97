#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the fuzz target builds with warnings as errors (in every compile
# command, and a warning fails one), and its bounded run from the seeds (30
# seconds, `ctest --preset fuzz`) finds no crash, no leak and no undefined
# behaviour in the path handling, with inputs as long as CONTRIBUTING's long
# run's, past libFuzzer's 4096 bytes by default. Its final stats are shown. (clang-tidy of
# the fuzz target is in lint.bats.) Its flags stop it on the first undefined
# behaviour, as on a crash, and the fuzz test's on an input that hangs.
# CONTRIBUTING gives the fuzz test's time and its long run's as they are.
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
  # libFuzzer counts whole seconds, and stops within one of its time, or
  # two on a busy machine.
  local seconds
  seconds=$(sed -n 's/^LISTDIR_FUZZ_SECONDS:STRING=//p' build-fuzz/CMakeCache.txt)
  assert_line --regexp "^Done [0-9]+ runs in ($((seconds - 1))|$seconds|$((seconds + 1))|$((seconds + 2))) second"
  assert_line --regexp '^stat::number_of_executed_units: [1-9][0-9]*$'
  sed 's/^/# /' <<<"$output" >&3
  # Its inputs may be longer than libFuzzer's 4096 bytes by default, as
  # long as CONTRIBUTING's long run's, past the kernel's longest path.
  run grep -F 'libFuzzer will not generate inputs larger than' build-fuzz/Testing/Temporary/LastTest.log
  assert_failure 1
  run bash -c "ctest --test-dir build-fuzz -N -V -R '^fuzz\.pattern\$' | grep -o '\"-max_len=[0-9]*\"' | tr -d '\"'"
  assert_output "$(grep -o -- '-max_len=[0-9]*' CONTRIBUTING.md)"
  assert_output --regexp '^-max_len=[0-9]{4,}$'
}

@test "CONTRIBUTING gives the fuzz test's time and its long run's as they are" {
  local text seconds minutes words=(zero one two three four five six seven eight nine ten)
  text=$(sed -n '/^\*\*The fuzzer\*\*/,/^```$/p' CONTRIBUTING.md | tr -s ' \n' '  ')
  seconds=$(sed -nE 's/^set\(LISTDIR_FUZZ_SECONDS ([0-9]+) CACHE .*/\1/p' fuzz/CMakeLists.txt)
  [[ $text == *"Its test runs it for $seconds seconds;"* ]] ||
    fail "CONTRIBUTING does not give the fuzz test's ${seconds:-unknown} seconds: $text"
  # The long run's -max_total_time, in the words that the text gives it.
  seconds=$(grep '^build-fuzz/fuzz/pattern_fuzzer ' CONTRIBUTING.md | grep -oE -- '-max_total_time=[0-9]+')
  seconds=${seconds#*=}
  minutes=$(grep -oE 'the second line runs it for [a-z]+ minutes' <<<"$text" | cut -d' ' -f7)
  [ -n "$seconds" ] && [ -n "$minutes" ] && [ $((seconds % 60)) = 0 ] &&
    [ "${words[seconds / 60]:-}" = "$minutes" ] ||
    fail "CONTRIBUTING's long run takes ${seconds:-no} seconds, not ${minutes:-no} minutes"
}

# probe NAME LINE...: a fuzz target of LINEs, the body of its
# LLVMFuzzerTestOneInput(data, size), compiled and linked as
# pattern_fuzzer.cpp is, into $BATS_TEST_TMPDIR/NAME.
probe() {
  local compile probe=$BATS_TEST_TMPDIR/$1
  shift
  [ -f build-fuzz/compile_commands.json ] || doc_run CONTRIBUTING.md 'cmake --preset fuzz &&' >/dev/null
  compile=$(sed -n 's/^ *"command": "\(.*\)",$/\1/p' build-fuzz/compile_commands.json |
    grep -m 1 ' -c [^ ]*/fuzz/pattern_fuzzer\.cpp$') ||
    { echo "build-fuzz does not compile fuzz/pattern_fuzzer.cpp"; return 1; }
  printf '%s\n' '#include <climits>' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {' \
    '  (void)data;' '  (void)size;' "$@" '}' >"$probe.cpp"
  compile=$(sed "s| -o [^ ]* | -o $probe.o |; s| -c [^ ]*\$| -c $probe.cpp|" <<<"$compile")
  (cd build-fuzz && eval "$compile") || { echo "the probe does not compile as the fuzz target does"; return 1; }
  "${compile%% *}" -fsanitize=fuzzer,address,undefined "$probe.o" -o "$probe"
}

@test "the fuzz target's flags stop it on undefined behaviour, as on a crash" {
  # One signed overflow.
  run probe overflow '  int value = INT_MAX - 1;' '  value += static_cast<int>(size);' \
    '  return value == 0;'
  assert_success
  printf ab >"$BATS_TEST_TMPDIR/input"
  run "$BATS_TEST_TMPDIR/overflow" "$BATS_TEST_TMPDIR/input"
  assert_failure
  assert_output --partial 'runtime error: signed integer overflow'
}

@test "the fuzz test stops on an input that hangs, as on a crash" {
  # The fuzz test's own options, given to a target that never returns; a
  # minute is far past the fuzz test's bound of a slow input.
  local options
  run probe hang '  volatile std::size_t left = size;' '  while (left != 0) {' '  }' '  return 0;'
  assert_success
  options=$(grep -o '"-[a-z_]*=[^"]*"' build-fuzz/fuzz/CTestTestfile.cmake | tr -d '"' | xargs)
  [ -n "$options" ] || fail "build-fuzz's fuzz test has no options"
  printf ab >"$BATS_TEST_TMPDIR/input"
  run timeout 60 "$BATS_TEST_TMPDIR/hang" $options "$BATS_TEST_TMPDIR/input"
  assert_failure
  assert_output --partial 'ERROR: libFuzzer: timeout after'
}
