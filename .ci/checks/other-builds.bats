#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the other builds of the tool are what their presets promise: the
# 32-bit and readdir(3) builds, the static PIEs over musl for x86_64 and
# aarch64, the build against glibc 2.17's symbols and the macOS builds,
# the zig ones archiving with zig's own ar, the macOS ones with an
# install_name_tool that fails, saying why; a native build over musl, with
# zig as the machine's compiler, as on Alpine, which builds no glibc
# preload and passes its suites but memcheck; and
# that the configure refuses LISTDIR_FUZZ with g++ and LISTDIR_STATIC with
# glibc, and a glibc build whose zig fails to link a small program, and
# that a second configure naming the toolchain file warns of nothing; and
# that a configure of one's own, and Debian's, take no warning as an error.
# Needs: root; g++ g++-multilib cmake ninja-build, npm and openssl (zig,
# fetched once by .ci/fetch-zig), googletest (the macOS tests), devscripts,
# llvm, file, binutils.
# Takes: about 6 minutes from nothing (zig builds its C libraries once),
# seconds when the builds are there.
# Run alone: bats .ci/checks/other-builds.bats

bats_require_minimum_version 1.5.0

setup_file() {
  load helper
  needs_packages g++ g++-multilib cmake ninja-build openssl googletest devscripts llvm \
    file binutils
  # zig comes from the npm registry: Debian's npm, unless another Node.js
  # brings its own.
  command -v npm >/dev/null || needs_packages npm
}

setup() { load helper; }

# static_pie BINARY: a static PIE, RELRO, BIND_NOW, no executable stack,
# whose own code (not merely its C library) checks its stack.
static_pie() {
  local segments
  segments=$(readelf -lW "$1")
  if grep -q INTERP <<<"$segments"; then echo "$1 has an interpreter"; return 1; fi
  [[ $(readelf -hW "$1") =~ Type:\ +DYN ]] || { echo "$1 is no PIE"; return 1; }
  grep -q "GNU_RELRO" <<<"$segments" || { echo "$1 has no RELRO"; return 1; }
  grep -E "GNU_STACK" <<<"$segments" | grep -qv "RWE" || { echo "$1 has an executable stack"; return 1; }
  readelf -dW "$1" | grep -q "BIND_NOW" || { echo "$1 binds lazily"; return 1; }
  llvm-objdump -d --no-show-raw-insn "$1" |
    awk '/^[0-9a-f]+ </ { f = $2 } /(call|bl)[a-z]*[[:space:]].*<__stack_chk_fail/ { print f }' |
    grep -qE '<(main|_ZN9DirSearch[^>]*)>:' ||
    { echo "$1: neither main nor the search checks its stack"; return 1; }
}

# refused BUILD-OPTION... MESSAGE: a first configure with the options fails,
# saying MESSAGE.
refused() {
  run cmake -S . -B "$BATS_TEST_TMPDIR/build" "${@:1:$#-1}"
  assert_failure
  # The whole message, its lines joined as CMake wraps them.
  says "${*: -1}"
}

@test "zig's musl is 1.2.4 or newer" {
  local zig version
  zig=$(.ci/fetch-zig)
  version=$(sed -n 's/^#define VERSION "\(.*\)"$/\1/p' \
    "$(dirname "$zig")/lib/libc/musl/src/internal/version.h")
  [ -n "$version" ] || fail "zig brings no musl version.h"
  printf '%s\n' 1.2.4 "$version" | sort -V -C || fail "zig's musl is $version"
}

@test "the 32-bit build is ELFCLASS32, needs the C library alone and is hardened" {
  preset 32bit
  [ "$(od -An -tx1 -j4 -N1 build-32bit/listdir | tr -d ' ')" = 01 ] ||
    fail "build-32bit/listdir is no ELFCLASS32: $(file build-32bit/listdir)"
  run needs_libc_alone build-32bit/listdir
  assert_success
}

@test "the readdir build searches with readdir64, needs the C library alone and is hardened" {
  preset readdir
  nm -D build-readdir/listdir | grep -q " readdir64" ||
    fail "build-readdir/listdir does not search with readdir(3)"
  run needs_libc_alone build-readdir/listdir
  assert_success
}

@test "the musl, aarch64 and glibc 2.17 builds search with the Linux backend" {
  local build
  for build in musl musl-aarch64 glibc2.17; do
    preset $build
    grep -q '/src/dir_search_linux\.cpp' build-$build/compile_commands.json ||
      fail "build-$build does not search with the Linux backend"
  done
}

@test "the zig builds archive with zig's own ar, which reads its LLVM's bitcode" {
  # CMake left to itself takes the system's llvm-ar, of another LLVM.
  local build archiver
  for build in musl musl-aarch64 glibc2.17 macos-x86_64 macos-arm64; do
    preset $build
    archiver=$(ninja -C "build-$build" -t commands listdir |
      grep -oE '[^ ]+ (cr|qc|rc)[a-z]* liblistdir_core\.a' | cut -d ' ' -f 1 | tr -d '"' | sort -u)
    [ "$archiver" = "$PWD/build-$build/zig-tools/ar" ] ||
      fail "build-$build archives with $archiver"
    grep -qF "'$(sed -n 's/^LISTDIR_ZIG:FILEPATH=//p' "build-$build/CMakeCache.txt")' ar " \
      "build-$build/zig-tools/ar" || fail "build-$build/zig-tools/ar is not zig's: $(cat "build-$build/zig-tools/ar")"
  done
}

@test "the musl build is a static PIE that checks its own stack" {
  preset musl
  run static_pie build-musl/listdir
  assert_success
}

@test "the aarch64 build is a static PIE for AArch64 that checks its own stack" {
  preset musl-aarch64
  [[ $(readelf -hW build-musl-aarch64/listdir) =~ Machine:\ +AArch64 ]] ||
    fail "build-musl-aarch64/listdir is not for AArch64: $(file build-musl-aarch64/listdir)"
  run static_pie build-musl-aarch64/listdir
  assert_success
}

@test "the glibc 2.17 build needs no symbol newer than glibc 2.17" {
  local newest
  preset glibc2.17
  newest=$(objdump -T build-glibc2.17/listdir | newest_glibc)
  [ -n "$newest" ] || fail "build-glibc2.17/listdir needs no glibc symbol at all"
  printf '%s\n' "$newest" 2.17 | sort -V -C || fail "build-glibc2.17/listdir needs glibc $newest"
}

@test "the macOS builds are Mach-O, tool and tests, from the readdir(3) and funopen sources" {
  local build program source
  for build in macos-x86_64 macos-arm64; do
    preset $build
    for program in listdir tests/unit_tests tests/listdir_tests tests/fault_injection_tests; do
      file "build-$build/$program" | grep -q "Mach-O 64-bit" ||
        fail "build-$build/$program is no Mach-O: $(file "build-$build/$program")"
    done
    for source in src/dir_search_posix.cpp tests/callback_stream_funopen.cpp; do
      grep -q "/$source" "build-$build/compile_commands.json" ||
        fail "build-$build does not build $source"
    done
  done
}

@test "a macOS build's install_name_tool, which zig has none of, fails, saying so on standard error" {
  preset macos-arm64
  run --separate-stderr build-macos-arm64/zig-tools/install_name_tool -id x listdir
  assert_failure 1
  assert_output ''
  assert_equal "$stderr" "install_name_tool: none in a cross build with zig"
}

@test "the configure refuses LISTDIR_FUZZ with g++" {
  local said="LISTDIR_FUZZ needs clang's libFuzzer, and the compiler is GNU: "
  refused -DCMAKE_CXX_COMPILER=g++ -DLISTDIR_FUZZ=ON "$said""configure with -DCMAKE_CXX_COMPILER=clang++"
}

@test "the configure refuses LISTDIR_STATIC with glibc" {
  local said="LISTDIR_STATIC makes a static PIE for Linux over musl, and this is Linux with GNU "
  said+="and glibc: build it with -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake (CONTRIBUTING.md says how)"
  refused -DLISTDIR_STATIC=ON "$said"
}

@test "the configure refuses a glibc build where zig fails to link a small program, though it names libc.so.6" {
  local zig wrapper=$BATS_TEST_TMPDIR/zig
  zig=$(.ci/fetch-zig)
  # zig as it is, but for the configure's link of a small program, which
  # names libc.so.6 in its log and then fails.
  printf '#!/bin/sh\n"%s" "$@" || exit\ncase "$*" in *libc-probe.cpp*) exit 1 ;; esac\n' "$zig" >"$wrapper"
  chmod +x "$wrapper"
  refused -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake -DLISTDIR_ZIG_TARGET=x86_64-linux-gnu.2.17 \
    -DLISTDIR_ZIG="$wrapper" -DBUILD_TESTING=OFF "zig's link of a small program names no libc.so.6:"
  says "/libc.so.6"
}

@test "a second configure that names the toolchain file again warns of nothing, and tells the file" {
  local build=$BATS_TEST_TMPDIR/again
  run cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake \
    -DLISTDIR_ZIG_TARGET=x86_64-linux-musl -DBUILD_TESTING=OFF
  assert_success
  run cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake
  assert_success
  refute_output --partial "CMake Warning"
  # It is told instead, and a build without one tells none.
  assert_line -- "-- Toolchain file: cmake/zig.cmake"
  run cmake -S . -B "$BATS_TEST_TMPDIR/native" -DBUILD_TESTING=OFF
  assert_success
  refute_output --partial "Toolchain file"
}

@test "a configure of one's own, and Debian's, compile with every warning but none as an error" {
  local build configure commands
  # A packager's compiler, newer than any here, may warn where these do
  # not: the build goes on, saying so. The presets for this project's own
  # builds and CI turn warnings into errors.
  for build in plain debian; do
    configure=(-S . -G Ninja)
    [ "$build" = plain ] || configure=(--preset "$build")
    run cmake "${configure[@]}" -B "$BATS_TEST_TMPDIR/$build" -DBUILD_TESTING=OFF
    assert_success
    commands=$(grep '"command"' "$BATS_TEST_TMPDIR/$build/compile_commands.json" | grep '/src/main\.cpp')
    [[ $commands == *" -Wall -Wextra -Wpedantic "* ]] || fail "$build compiles without every warning: $commands"
    [[ $commands != *-Werror* ]] || fail "$build compiles warnings as errors: $commands"
  done
}

@test "a native build over musl, as on Alpine, builds no glibc preload, and its suites pass" {
  local zig tool build=build-musl-native
  local wrappers=$PWD/$build/zig-tools
  zig=$(.ci/fetch-zig)
  # zig as the machine's own compiler and archiver: with no toolchain file,
  # CMake takes it for a native build, whose C library is musl. The
  # wrappers live in the build folder, whose cache names them, so that a
  # second run configures the same folder again.
  mkdir -p "$wrappers"
  printf '#!/bin/sh\nexec %q c++ -target x86_64-linux-musl "$@"\n' "$zig" >"$wrappers/c++"
  for tool in ar ranlib; do
    printf '#!/bin/sh\nexec %q %s "$@"\n' "$zig" "$tool" >"$wrappers/$tool"
  done
  chmod +x "$wrappers"/*
  # This machine's libraries are glibc's: pkg-config is given none of them,
  # and GoogleTest is built from its sources.
  run env PKG_CONFIG_LIBDIR= cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$wrappers/c++" -DCMAKE_AR="$wrappers/ar" \
    -DCMAKE_RANLIB="$wrappers/ranlib" -DLISTDIR_GTEST_SOURCE_DIR=/usr/src/googletest
  assert_success
  run cmake --build "$build"
  assert_success
  run ninja -C "$build" -t targets all
  assert_success
  refute_output --partial empty_argument_vector
  # zig links every program statically, where valgrind sees no heap: the
  # memcheck cases are for the builds linked against the C library.
  run ctest --test-dir "$build" -E '^memcheck\.' --output-on-failure
  assert_success
  assert_output --regexp '100% tests passed, 0 tests failed out of [1-9]'
  assert_output --regexp 'Listdir\.UsageWithoutAnyArgumentVector \(Skipped\)'
}
