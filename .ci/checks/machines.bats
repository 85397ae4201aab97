#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the static PIEs over musl of i686, armv7, riscv64, ppc64le,
# ppc64 (big-endian) and mips64el are each of its machine, word size and
# byte order; each tarball holds them stripped, with the man page,
# LICENSE and README, owned 0/0, and lists names of every length, and
# its README says what `uname -m` prints on that machine; the
# machines preset runs each one's end-to-end and unit suites with
# CONTRIBUTING.md's lines, under qemu-user but for i686, skipping only the
# cases that qemu-user cannot run; where qemu-user is missing, the suites
# skip, naming the package, its own and the default build's of its binary,
# and a build for another Linux machine asks for no wine.
# Needs: cmake ninja-build git file binutils npm openssl (zig), googletest,
# qemu-user, g++ libgtest-dev strace.
# Takes: about 3 minutes when zig has its C libraries for these machines
# in its cache, some 4 on 15 cores the first time (a set of libraries a
# machine, two CPU-minutes each).
# Run alone: bats .ci/checks/machines.bats

setup_file() {
  load helper
  needs_packages cmake ninja-build git file binutils openssl googletest qemu-user g++ \
    libgtest-dev strace
  command -v npm >/dev/null || needs_packages npm
  doc_packages CONTRIBUTING.md 'sudo apt-get install -y cmake ninja-build npm openssl googletest'
  # The six builds side by side: zig builds each one's C and C++ libraries
  # once, in its own cache, and then a build takes seconds.
  local machine pids=() status=0
  for machine in $machines; do
    { preset musl-$machine &&
      doc_run CONTRIBUTING.md "cmake --build --preset musl-$machine --target tarball"; } \
      >"$BATS_FILE_TMPDIR/$machine.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  echo "$status" >"$BATS_FILE_TMPDIR/builds.status"
}

setup() { load helper; }

machines="i686 armv7 riscv64 ppc64le ppc64 mips64el"

# built: fails, showing the logs, unless every build went well.
built() {
  [ "$(cat "$BATS_FILE_TMPDIR/builds.status")" = 0 ] ||
    fail "a build failed: $(grep -h -B 20 '^failed with status' "$BATS_FILE_TMPDIR"/*.log)"
}

# header MACHINE: what readelf says of the machine's class, byte order and
# machine, as it says it.
header() {
  case $1 in
    i686) echo "ELF32 little endian Intel 80386" ;;
    armv7) echo "ELF32 little endian ARM" ;;
    riscv64) echo "ELF64 little endian RISC-V" ;;
    ppc64le) echo "ELF64 little endian PowerPC64" ;;
    ppc64) echo "ELF64 big endian PowerPC64" ;;
    mips64el) echo "ELF64 little endian MIPS R3000" ;;
  esac
}

# qemu MACHINE: the program that runs the machine's code here.
qemu() {
  case $1 in
    i686) ;;
    armv7) echo qemu-arm ;;
    *) echo "qemu-$1" ;;
  esac
}

# elf_header BINARY: its class, byte order and machine, as readelf says them.
elf_header() {
  readelf -hW "$1" | awk -F: '/Class|Data|Machine/ { sub(/^ +/, "", $2); print $2 }' |
    sed 's/2.s complement, //' | xargs
}

tarball() { ls "build-musl-$1/listdir-$(news_version)-$1-linux-musl.tar.gz"; }

@test "each build is a static PIE of its machine, word size and byte order" {
  built
  local machine
  for machine in $machines; do
    run elf_header "build-musl-$machine/listdir"
    assert_output "$(header "$machine")"
    run file "build-musl-$machine/listdir"
    assert_output --partial "static-pie linked"
  done
}

@test "each tarball holds listdir stripped, listdir.1, LICENSE and README, owned 0/0" {
  built
  local machine name
  for machine in $machines; do
    name=$(basename "$(tarball "$machine")" .tar.gz)
    run bash -c "tar tvzf '$(tarball "$machine")' | awk '{ print \$1, \$2, \$6 }' | xargs"
    assert_output "drwxr-xr-x 0/0 $name/ -rw-r--r-- 0/0 $name/LICENSE -rw-r--r-- 0/0 $name/README$(
    ) -rwxr-xr-x 0/0 $name/listdir -rw-r--r-- 0/0 $name/listdir.1"
    tar -xzf "$(tarball "$machine")" -C "$BATS_TEST_TMPDIR"
    run file "$BATS_TEST_TMPDIR/$name/listdir"
    assert_output --partial "static-pie linked, stripped"
    run elf_header "$BATS_TEST_TMPDIR/$name/listdir"
    assert_output "$(header "$machine")"
    grep -q "uname -m" "$BATS_TEST_TMPDIR/$name/README" ||
      fail "$name/README does not say how to tell the machine"
  done
}

# uname_prints MACHINE: what `uname -m` prints there, as Linux names it: a
# 32-bit ARM program says armv8l under a 64-bit ARM kernel, and MIPS says
# mips64 in either byte order, which lscpu then tells.
uname_prints() {
  case $1 in
    armv7) echo armv7l armv8l ;;
    mips64el) echo mips64 ;;
    *) echo "$1" ;;
  esac
}

@test "each tarball's README says what uname -m prints on its machine, and the byte order where it is the same for both" {
  built
  local machine name said uname
  for machine in $machines; do
    name=$(basename "$(tarball "$machine")" .tar.gz)
    said=$(tar -xzOf "$(tarball "$machine")" "$name/README" | sed -n 's/.*`uname -m` prints //p')
    [ -n "$said" ] || fail "$name/README does not say what uname -m prints"
    for uname in $(uname_prints "$machine"); do
      [[ $said == *"\`$uname\`"* ]] || fail "$name/README says that uname -m prints $said, not $uname"
    done
    if [ "$machine" = mips64el ]; then
      [[ $said == *'"Little Endian"'* ]] || fail "$name/README does not tell the byte order: $said"
    fi
  done
}

@test "each tarball's listdir lists names of every length, byte for byte" {
  built
  local machine name dir=$BATS_TEST_TMPDIR/names size expected
  mkdir "$dir"
  for size in $(seq 1 255); do
    touch "$dir/$(head -c "$size" /dev/zero | tr '\0' 'n')"
    touch "$dir/$(printf '%03d' "$size")$(head -c "$((size > 3 ? size - 3 : 0))" /dev/zero |
      tr '\0' '\001')"
  done
  # Every length from 1 to 255 bytes is there.
  [ "$(ls -A "$dir" | LC_ALL=C awk '{ print length }' | sort -un | xargs)" = "$(seq 1 255 | xargs)" ] ||
    fail "the names made are not of every length from 1 to 255"
  expected=$(ls -f "$dir" | sed "s|^|$dir\\\\|")
  for machine in $machines; do
    name=$(basename "$(tarball "$machine")" .tar.gz)
    tar -xzf "$(tarball "$machine")" -C "$BATS_TEST_TMPDIR"
    run $(qemu "$machine") "$BATS_TEST_TMPDIR/$name/listdir" "$dir"
    assert_success
    [ "$output" = "$expected" ] || fail "$name's listdir lists the names otherwise"
  done
}

# The expected skips of a machine: fault injection under qemu-user, which
# strace cannot trace into, and the empty argument vector, which needs a
# preloaded library.
expected_skips() {
  local machine
  for machine in $machines; do
    [ "$machine" = i686 ] ||
      printf '%s.FaultInjection.%s\n' "$machine" AFailedOutputStopsTheReading \
        "$machine" EachFailedCallIsToldOrEndsInTheFailureLine
    echo "$machine.Listdir.UsageWithoutAnyArgumentVector"
  done | sort
}

@test "CONTRIBUTING's test presets pass each machine's suites, skipping only the expected" {
  built
  local all=$BATS_TEST_TMPDIR/presets.log machine
  preset machines
  run doc_run CONTRIBUTING.md 'ctest --preset musl-i686 && ctest --preset musl-armv7'
  assert_success
  echo "$output" >"$all"
  run doc_run CONTRIBUTING.md 'ctest --preset musl-ppc64le && ctest --preset musl-ppc64'
  assert_success
  echo "$output" >>"$all"
  [ "$(grep -c '100% tests passed, 0 tests failed out of [1-9]' "$all")" = 6 ] ||
    fail "not each of the six presets ran its cases: $(grep 'tests passed' "$all")"
  # Each machine's unit tests ran, those of the byte order and of the name's length among them.
  for machine in $machines; do
    for case in WordCopy.CopiesNamesFromRecordsAtEveryLengthAndAlignment \
      DirSearch.DeliversNamesOfEveryLength OutputWriter.PutsLinesOfEveryStartAndNameLength \
      Listdir.PrintsEveryLengthOfNameAndArgument; do
      grep -qE "Test +#[0-9]+: $machine\.${case//./\\.} .* Passed" "$all" ||
        fail "$machine.$case did not pass"
    done
  done
  run bash -c "sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)\$/\1/p' '$all' | sort"
  assert_output "$(expected_skips)"
}

@test "without qemu-user, a machine's unit tests skip, naming the package" {
  built
  local build=$BATS_TEST_TMPDIR/no-qemu
  # CMake looks for qemu-user's programs where Debian puts them alone, and
  # is handed the others that the build needs from there. wine's are out
  # of its sight too: a build for Linux needs none.
  run cmake --preset musl-riscv64 -B "$build" -DCMAKE_IGNORE_PATH="/usr/bin;/bin;/usr/lib/wine" \
    -DCMAKE_MAKE_PROGRAM="$(command -v ninja)" -DGZIP_PROGRAM="$(command -v gzip)"
  assert_success
  run grep -c '^WINE' "$build/CMakeCache.txt"
  assert_output 0
  run ctest --test-dir "$build" -V
  assert_success
  assert_output --regexp 'riscv64\.unit_tests \.*\*\*\*Skipped'
  assert_output --partial "skipped: qemu-riscv64 is missing (Debian: qemu-user)"
}

@test "without qemu-user, the default build's cases of another machine's binary skip, naming the package" {
  local build=$BATS_TEST_TMPDIR/no-qemu
  run cmake -S . -B "$build" -G Ninja -DCMAKE_IGNORE_PATH="/usr/bin;/bin" \
    -DCMAKE_CXX_COMPILER="$(command -v g++)" -DCMAKE_MAKE_PROGRAM="$(command -v ninja)" \
    -DGZIP_PROGRAM="$(command -v gzip)" -DLISTDIR_AARCH64_BINARY="$BATS_TEST_TMPDIR/listdir"
  assert_success
  run ctest --test-dir "$build" -R '^aarch64\.end_to_end$' -V
  assert_success
  assert_output --regexp 'aarch64\.end_to_end \.*\*\*\*Skipped'
  assert_output --partial "skipped: qemu-aarch64 is missing (Debian: qemu-user)"
}
