#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the default build, and Debian's None build with the flags of
# dpkg-buildflags, need the C library alone and are hardened: as
# hardening-check sees it (Debian's with fortified functions, at level 3,
# the highest, to which dpkg-buildflags' own is raised), and beyond what
# it sees: endbr64 at main, a probed stack frame, every source of the
# tool compiled with stack clash protection and control-flow protection,
# every object marked for IBT and SHSTK, in the 32-bit and readdir(3)
# builds too, with endbr32 at their main; a RelWithDebInfo build without a
# packager's flags is fortified; the default build reads through
# syscall(2); and Debian's line fails, configuring nothing, where
# dpkg-buildflags is missing.
# Needs: root (a mount namespace, to hide dpkg-buildflags); g++ g++-multilib
# cmake ninja-build libgtest-dev devscripts dpkg-dev binutils util-linux.
# Takes: about 2 minutes (four builds, and the tool of a fifth).
# Run alone: bats .ci/checks/hardening.bats

bats_require_minimum_version 1.5.0

setup_file() {
  load helper
  needs_packages g++ g++-multilib cmake ninja-build libgtest-dev devscripts dpkg-dev binutils util-linux
}

setup() { load helper; }

# Each build that these cases prove, made or brought up to date, once a
# run; the default build's suites are another check's.
hardened_builds() {
  [ -f "$BATS_FILE_TMPDIR/built" ] && return
  preset default || return 1
  doc_run CONTRIBUTING.md 'cmake --preset debian &&' || return 1
  touch "$BATS_FILE_TMPDIR/built"
}

# tool_compiles BUILD: the compile commands of BUILD's sources of the tool,
# a line each, or why there are none.
tool_compiles() {
  [ -f "$1/compile_commands.json" ] || { echo "$1 has no compile_commands.json"; return 1; }
  grep '"command"' "$1/compile_commands.json" | grep '/src/' ||
    { echo "$1/compile_commands.json compiles no source of src/"; return 1; }
}

@test "the default and Debian's builds need the C library alone and are hardened" {
  hardened_builds
  run needs_libc_alone build/listdir
  assert_success
  run needs_libc_alone build-debian/listdir
  assert_success
}

@test "Debian's build fortifies its calls" {
  hardened_builds
  run hardening-check --nocfprotection build-debian/listdir
  assert_output --partial "Fortify Source functions: yes"
}

@test "Debian's build compiles each source of the tool at fortification level 3, the highest that glibc has" {
  local commands
  hardened_builds
  commands=$(tool_compiles build-debian) || fail "$commands"
  # The last level that a command defines is the one that the compiler takes.
  run awk '{ level = "none"
      for (i = 1; i <= NF; i++) if ($i ~ /^-D_FORTIFY_SOURCE=/) level = substr($i, 19)
      if (level != 3) print "level " level ": " $0 }' <<<"$commands"
  assert_output ''
}

@test "main starts with endbr64, for indirect branch tracking" {
  local build
  hardened_builds
  for build in build build-debian; do
    objdump -d --no-show-raw-insn "$build/listdir" |
      awk '/<main>:$/ { getline; print $2; exit }' | grep -qx endbr64 ||
      fail "$build/listdir: main does not start with endbr64"
  done
}

@test "every object of the tool is marked for IBT and SHSTK, in the 32-bit builds as in the others" {
  # Debian's start files carry no marking, so the binaries' own notes drop
  # it: the tool's objects carry it, and main starts with endbr32 in the
  # 32-bit builds as with endbr64 in the others.
  local build object objects
  hardened_builds
  preset 32bit && preset readdir
  for build in build build-debian build-32bit build-readdir; do
    objects=$(find "$build/CMakeFiles" -path '*/CMakeFiles/listdir*.dir/src/*.o')
    [ -n "$objects" ] || fail "$build has no object of the tool"
    for object in $objects; do
      readelf -n "$object" | grep -qx ' *Properties: x86 feature: IBT, SHSTK' ||
        fail "$object is not marked for IBT and SHSTK: $(readelf -n "$object")"
    done
  done
  for build in build-32bit build-readdir; do
    objdump -d --no-show-raw-insn "$build/listdir" |
      awk '/<main>:$/ { getline; print $2; exit }' | grep -qx endbr32 ||
      fail "$build/listdir: main does not start with endbr32"
  done
}

@test "a RelWithDebInfo build without a packager's flags is fortified" {
  local build=$BATS_FILE_TMPDIR/relwithdebinfo
  run env -u CPPFLAGS -u CXXFLAGS -u LDFLAGS cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  assert_success
  refute_output --partial 'CMake Warning'
  run cmake --build "$build" --target listdir
  assert_success
  run hardening-check --nocfprotection "$build/listdir"
  assert_success
  assert_output --partial "Fortify Source functions: yes"
}

@test "the search's page-sized frame is probed" {
  local build
  hardened_builds
  for build in build build-debian; do
    objdump -d --no-show-raw-insn "$build/listdir" |
      grep -qE 'orq? +\$0x0,(0x[0-9a-f]+)?\(%rsp\)' || fail "$build/listdir probes no stack frame"
  done
}

@test "every source of the tool is compiled with -fstack-clash-protection and -fcf-protection" {
  local build commands flag
  hardened_builds
  for build in build build-debian; do
    commands=$(tool_compiles "$build") || fail "$commands"
    # The flag as a word of its own, not turned off after it: grep finds no
    # such command, with status 1, not its own error's 2.
    for flag in -fstack-clash-protection -fcf-protection; do
      run grep -vE -e " $flag[ \"]" <<<"$commands"
      [ "$status" = 1 ] || fail "$build: a source of the tool is compiled without $flag: $output"
      run grep -E -e " ${flag/-f/-fno-}[ \"]| $flag=none" <<<"$commands"
      [ "$status" = 1 ] || fail "$build: a source of the tool is compiled with $flag turned off: $output"
    done
  done
}

@test "the default build reads through syscall(2)" {
  hardened_builds
  nm -D build/listdir | grep -q " syscall" || fail "build/listdir does not read through syscall(2)"
}

@test "Debian's line fails where dpkg-buildflags is missing, and configures nothing" {
  local line
  line=$(doc_line CONTRIBUTING.md 'cmake --preset debian &&')
  run -127 unshare -m sh -c 'mount --bind /dev/null "$(command -v dpkg-buildflags)" && eval "$1"' - "$line"
  assert_failure
  assert_output --partial dpkg-buildflags
  refute_output --partial 'Preset CMake variables'
}
