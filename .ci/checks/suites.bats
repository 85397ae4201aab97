#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the README's quick start and test command, with warnings as
# errors (in every compile command of each build, and a warning fails
# one), in the suites build, which runs every suite of the default build
# and the end-to-end and fault-injection suites of the 32bit, readdir,
# musl, musl-aarch64 and glibc2.17 builds, and musl-aarch64's unit tests
# under qemu-user; CONTRIBUTING.md's ctest line
# of each; only the cases that cannot run there skip, and the cases that
# need strace, FUSE, a preload or qemu-user pass; memcheck passes the
# tool's cases and the readdir(3) backend's, and a leak that it only
# guesses, each showing nothing, and finds faults, a word read partly past a block among them; the
# README's examples print what it shows; the quick start in a folder of
# its own builds Release, optimized at link time; no case runs under wine, nor does
# the configure look for it.
# Needs: root (it mounts FUSE file systems), /dev/fuse, ptrace allowed;
# g++ g++-multilib cmake ninja-build libgtest-dev googletest valgrind strace
# qemu-user libfuse3-dev fuse3 pkg-config npm openssl.
# Takes: about 8 minutes from nothing, 4 when the builds are there.
# Run alone: bats .ci/checks/suites.bats

setup_file() {
  load helper
  needs_packages g++ g++-multilib cmake ninja-build libgtest-dev googletest valgrind strace \
    qemu-user libfuse3-dev fuse3 pkg-config openssl
  # zig comes from the npm registry: Debian's npm, unless another Node.js
  # brings its own.
  command -v npm >/dev/null || needs_packages npm
  doc_packages README.md 'sudo apt-get install -y g++ cmake libgtest-dev'
}

setup() { load helper; }

teardown() { rm -rf demo; }

# Only the cases that qemu-user cannot run skip, and the empty argument
# vector's case where no library is preloaded to make it.
expected_skips="32bit.Listdir.UsageWithoutAnyArgumentVector
aarch64.FaultInjection.AFailedOutputStopsTheReading
aarch64.FaultInjection.EachFailedCallIsToldOrEndsInTheFailureLine
aarch64.Listdir.UsageWithoutAnyArgumentVector
glibc217.Listdir.UsageWithoutAnyArgumentVector
musl.Listdir.UsageWithoutAnyArgumentVector
readdir.Listdir.UsageWithoutAnyArgumentVector"

# The other builds, then the suites build that tests them, in build/.
suites_build() {
  local build
  for build in 32bit readdir musl musl-aarch64 glibc2.17 suites; do
    preset $build || return 1
  done
}

# The log of the README's test command over the suites build, run once a
# run of this file.
test_log() {
  local log=$BATS_FILE_TMPDIR/ctest.log
  if [ ! -f "$log" ]; then
    { suites_build && doc_run README.md '&& ctest '; } >"$log.part" 2>&1
    echo "status $?" >>"$log.part"
    mv "$log.part" "$log"
  fi
  cat "$log"
}

# The cases that a ctest log says skipped, one a line, sorted.
skipped() { sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' | sort; }

@test "strace can trace here, for the fault-injection cases" {
  run strace -o /dev/null true
  assert_success || fail "strace cannot trace here, so fault injection cannot run"
}

@test "/dev/fuse is here, for the FUSE cases" {
  [ -c /dev/fuse ] || fail "there is no /dev/fuse here, so the FUSE cases cannot run"
}

@test "the suites build and the builds it tests have warnings as errors" {
  local build
  run suites_build
  assert_success
  for build in build build-32bit build-readdir build-musl build-musl-aarch64 build-glibc2.17; do
    run warnings_are_errors "$build"
    assert_success
  done
}

@test "the README's quick start lists the small folder it makes, line for line" {
  local expected
  suites_build >/dev/null || fail "the suites build failed"
  run doc_run README.md 'cmake --build build --target listdir --parallel'
  assert_success
  rm -rf demo
  run doc_run README.md '&& build/listdir '
  assert_success
  expected=$(printf 'demo\\%s\n' src . README notes.txt .. | sort)
  [ "$(printf '%s\n' "${lines[@]:1}" | sort)" = "$expected" ] ||
    fail "$(printf 'the quick start printed, after its command:\n%s\nnot, in any order:\n%s' \
      "$output" "$expected")"
}

@test "the README's quick start, in a folder of its own, builds Release, optimized at link time" {
  # Its configure names no build type: the project's own choice is taken.
  local quick=$BATS_TEST_TMPDIR/quick commands
  run doc_run README.md 'cmake --build build --target listdir --parallel' \
    "s#\(^\| \)build\( \|\$\)#\1$quick\2#g"
  assert_success
  run grep -x 'CMAKE_BUILD_TYPE:STRING=Release' "$quick/CMakeCache.txt"
  assert_success
  commands=$(grep '"command"' "$quick/compile_commands.json" | grep '/src/main\.cpp')
  [[ $commands == *" -O3 "* && $commands == *" -flto"* && $commands != *" -g "* ]] ||
    fail "the quick start compiles main.cpp so: $commands"
}

# readme_examples DIR: each example of README.md, a "$ " line in a plain
# block with the lines after it, into DIR as N.command and N.expected.
readme_examples() {
  awk -v dir="$1" '
    /^ *```/ { if (block) block = plain = 0; else { block = 1; plain = /```$/ } example = ""; next }
    plain && /^\$ / {
      example = dir "/" ++n
      print substr($0, 3) >(example ".command")
      printf "" >(example ".expected")
      next
    }
    plain && example != "" { print >(example ".expected") }' README.md
}

@test "the README's examples print what it shows, a listing's lines in any order" {
  local dir=$BATS_TEST_TMPDIR example expected actual count=0
  suites_build >/dev/null || fail "the suites build failed"
  mkdir -p "$dir/bin" "$dir/examples" "$dir/run/demo/src"
  ln -s "$PWD/build/listdir" "$dir/bin/listdir"
  touch "$dir/run/demo/notes.txt" "$dir/run/demo/README"
  readme_examples "$dir/examples"
  for example in "$dir"/examples/*.command; do
    expected=$(cat "${example%.command}.expected")
    actual=$(cd "$dir/run" && PATH=$dir/bin:$PATH bash -c "$(cat "$example")" 2>&1) || true
    if ! grep -qv '^demo\\' <<<"$expected"; then
      expected=$(sort <<<"$expected") actual=$(sort <<<"$actual")
    fi
    [ "$actual" = "$expected" ] ||
      fail "$(printf '$ %s printed:\n%s\nnot, as README.md shows:\n%s' "$(cat "$example")" \
        "$actual" "$expected")"
    count=$((count + 1))
  done
  [ "$count" -ge 6 ] || fail "README.md has $count examples, not the 6 or more it had"
}

@test "the README's test command passes every suite of every build" {
  run test_log
  assert_line "status 0"
  assert_output --regexp '100% tests passed, 0 tests failed out of [1-9]'
}

@test "the suites build neither looks for wine nor runs a case under it" {
  test_log >/dev/null
  run ctest --test-dir build -N
  assert_success
  refute_line --partial wine
  run grep -i '^wine' build/CMakeCache.txt
  assert_output ""
}

@test "only the qemu-user cases and the empty vector's without a preload skip" {
  run test_log
  run skipped <<<"$output"
  assert_output "$expected_skips"
}

@test "the cases of strace, FUSE, qemu-user, the preload and readdir(3) passed" {
  local case missing=()
  test_log >"$BATS_TEST_TMPDIR/ctest.log"
  for case in 32bit.FaultInjection readdir.FaultInjection musl.FaultInjection \
    glibc217.FaultInjection aarch64.Listdir.ListsAndFails aarch64.PosixFaults readdir.DirSearch \
    aarch64.WordCopy aarch64.DirSearch.DeliversNamesOfEveryLength \
    readdir.NamesAnywhere \
    Fuse.AHundredThousandEntriesInAFewRequests Fuse.SendsNoRequestBeyondTheFloors \
    Fuse.CountsEachRequestItServes \
    Listdir.UsageWithoutAnyArgumentVector; do
    grep -qE "Test +#[0-9]+: ${case//./\\.}[. ].* Passed" "$BATS_TEST_TMPDIR/ctest.log" ||
      missing+=("$case")
  done
  [ ${#missing[@]} -eq 0 ] || fail "none of these passed: ${missing[*]}"
}

@test "memcheck passes the tool's cases and a leak that it only guesses, and fails on a leak, an invalid read and a word read partly past a block, made on purpose" {
  local case missing=()
  test_log >"$BATS_TEST_TMPDIR/ctest.log"
  for case in memcheck.listing memcheck.failure memcheck.usage memcheck.word_copies \
    memcheck.readdir_search memcheck.finds.leak memcheck.finds.invalid-read \
    memcheck.finds.leak.alone memcheck.finds.invalid-read.alone memcheck.finds.partial-read \
    memcheck.finds.partial-read.alone memcheck.passes.possible-leak memcheck.finds.possible-leak; do
    grep -qE "Test +#[0-9]+: ${case//./\\.} .* Passed" "$BATS_TEST_TMPDIR/ctest.log" ||
      missing+=("$case")
  done
  [ ${#missing[@]} -eq 0 ] || fail "none of these passed: ${missing[*]}"
}

@test "CONTRIBUTING's test preset of each other build passes, skipping only the expected" {
  local all=$BATS_TEST_TMPDIR/presets.log
  suites_build >/dev/null || fail "the suites build failed"
  run doc_run CONTRIBUTING.md 'ctest --preset 32bit && ctest --preset readdir'
  assert_success
  echo "$output" >"$all"
  run doc_run CONTRIBUTING.md 'ctest --preset musl-aarch64 && ctest --preset glibc2.17'
  assert_success
  echo "$output" >>"$all"
  [ "$(grep -c '100% tests passed, 0 tests failed out of [1-9]' "$all")" = 5 ] ||
    fail "not each of the five presets ran its cases: $(grep 'tests passed' "$all")"
  run skipped <"$all"
  assert_output "$expected_skips"
}
