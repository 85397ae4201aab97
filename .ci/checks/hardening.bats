#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the default build, and Debian's None build with the flags of
# dpkg-buildflags, need the C library alone and are hardened: as
# hardening-check sees it (Debian's with fortified functions, at level 3,
# the highest, to which dpkg-buildflags' own is raised), and beyond what
# it sees: endbr64 at main, a probed stack frame, every source of the
# tool compiled with stack clash protection and control-flow protection
# (made-up commands without one, or turning it off after it, are found),
# every object marked for IBT and SHSTK, in the 32-bit and readdir(3)
# builds too, with endbr32 at their main; each optimized build type of
# CMake's, without a packager's flags, is fortified; CONTRIBUTING's hardening-check line
# passes the default build; the default build reads through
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

@test "CONTRIBUTING's hardening-check line passes the default build" {
  hardened_builds
  # hardening-check finds no control-flow protection in a binary that has
  # it (endbr64 at main, below), and fails but where the line says so.
  run doc_run CONTRIBUTING.md 'hardening-check --nocfprotection'
  assert_success
  assert_line " Fortify Source functions: yes (some protected functions found)"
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

@test "each optimized build type of CMake's, without a packager's flags, is fortified" {
  local types type build
  # The build types that CMake itself gives, less Debug, which optimizes nothing.
  types=$(cmake --help-variable CMAKE_BUILD_TYPE | tr '\n' ' ' |
    sed 's/.*Typical values include//; s/but custom.*//' | grep -oE '``[A-Za-z]+``' | tr -d '`' |
    grep -vx Debug | xargs)
  assert_equal "$types" "Release RelWithDebInfo MinSizeRel"
  for type in $types; do
    build=$BATS_FILE_TMPDIR/$type
    run env -u CPPFLAGS -u CXXFLAGS -u LDFLAGS cmake -S . -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF
    assert_success
    refute_output --partial 'CMake Warning'
    run cmake --build "$build" --target listdir
    assert_success
    run hardening-check --nocfprotection "$build/listdir"
    assert_success
    assert_output --partial "Fortify Source functions: yes"
  done
}

@test "the search's page-sized frame is probed" {
  local build
  hardened_builds
  for build in build build-debian; do
    objdump -d --no-show-raw-insn "$build/listdir" |
      grep -qE 'orq? +\$0x0,(0x[0-9a-f]+)?\(%rsp\)' || fail "$build/listdir probes no stack frame"
  done
}

# unprotected FLAG: of the compile commands on standard input, a line
# each, those that do not give FLAG as a word of its own, or that turn it
# off after it (its -fno- form, or =none): the last word of it counts.
unprotected() {
  awk -v flag="$1" -v off="${1/-f/-fno-}" '{ on = 0
      for (i = 1; i <= NF; i++) {
        word = $i
        gsub(/^"|",?$/, "", word)
        if (word == flag) on = 1
        else if (word == off || word == flag "=none") on = 0
      }
      if (!on) print }'
}

@test "every source of the tool is compiled with -fstack-clash-protection and -fcf-protection" {
  local build commands flag
  hardened_builds
  for build in build build-debian; do
    commands=$(tool_compiles "$build") || fail "$commands"
    for flag in -fstack-clash-protection -fcf-protection; do
      run unprotected "$flag" <<<"$commands"
      assert_success
      [ -z "$output" ] || fail "$build: a source of the tool is compiled without $flag: $output"
    done
  done
}

@test "a command without the flag, or that turns it off after it, is found unprotected" {
  run unprotected -fcf-protection <<'EOF'
"command": "c++ -fcf-protection -o a.o -c src/a.cpp",
"command": "c++ -o b.o -c src/b.cpp",
"command": "c++ -fcf-protection -fno-cf-protection -o c.o -c src/c.cpp",
"command": "c++ -fcf-protection -fcf-protection=none -o d.o -c src/d.cpp",
"command": "c++ -fno-cf-protection -fcf-protection -o e.o -c src/e.cpp",
"command": "c++ -fcf-protection-x -o f.o -c src/f.cpp",
"command": "c++ -o g.o -c src/g.cpp -fcf-protection",
EOF
  assert_success
  assert_output "$(printf '"command": "c++ %s",\n' '-o b.o -c src/b.cpp' \
    '-fcf-protection -fno-cf-protection -o c.o -c src/c.cpp' \
    '-fcf-protection -fcf-protection=none -o d.o -c src/d.cpp' '-fcf-protection-x -o f.o -c src/f.cpp')"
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
