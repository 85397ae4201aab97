#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: two builds of one commit, in folders of other names, at other
# times and in other time zones, give the same .deb, source archive, ZIP
# and tarballs for any Linux, with -g; Debian's flags, in its None build,
# in RelWithDebInfo and in Release, give the same .deb from folders of
# other names; and a folder whose path holds brackets stops the .deb,
# saying to pass another with -B, which packages it, and not the source
# archive. The tarballs are those of the eight machines. The builds' logs
# hold their standard error too, where a CMake warning fails them.
# Needs: g++ cmake ninja-build git dpkg-dev file binutils g++-mingw-w64-x86-64-posix
# npm openssl (zig, through .ci/fetch-zig), googletest (the machines' builds).
# Takes: about two minutes (eleven clones of HEAD, built two at a time,
# the tarballs side by side), more where zig has not yet built its C
# libraries.
# Run alone: bats .ci/checks/reproducible.bats

# The any-Linux tarballs, one a machine.
tarball_presets="musl musl-aarch64 musl-i686 musl-armv7 musl-riscv64 musl-ppc64le musl-ppc64
  musl-mips64el"

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build git dpkg-dev file binutils g++-mingw-w64-x86-64-posix \
    openssl googletest
  command -v npm >/dev/null || needs_packages npm
  # The two clones of the packages one after the other, so that their times
  # differ; the clones of Debian's builds and of the brackets beside them.
  local stage=$BATS_FILE_TMPDIR clones debian
  (
    clone_packages first listdir KST-9
    sleep 2
    clone_packages "second one" listdir-source EST5
  ) >"$stage/packages.log" 2>&1 &
  clones=$!
  (
    debian_deb a listdir build-debian None
    debian_deb b listdir-source another-build None
    debian_deb c listdir build-debug-info RelWithDebInfo
    debian_deb d listdir-other other-build RelWithDebInfo
    debian_deb e listdir build-release Release
    debian_deb f listdir-other other-release Release
    clone_build "[brackets]/listdir"
  ) >"$stage/debian.log" 2>&1 &
  debian=$!
  finished "$clones" packages
  finished "$debian" debian
}

setup() {
  load helper
  first=$BATS_FILE_TMPDIR/first/listdir
  second="$BATS_FILE_TMPDIR/second one/listdir-source"
}

# finished PID NAME: NAME.status is PID's exit status, or 1 where CMake
# warned in NAME.log.
finished() {
  local status=0
  wait "$1" || status=$?
  clean_log "$BATS_FILE_TMPDIR/$2.log" >/dev/null || status=1
  echo "$status" >"$BATS_FILE_TMPDIR/$2.status"
}

# built NAME: fails, showing NAME.log, unless those builds went well.
built() {
  [ "$(cat "$BATS_FILE_TMPDIR/$1.status")" = 0 ] ||
    fail "the builds failed or CMake warned: $(cat "$BATS_FILE_TMPDIR/$1.log")"
}

# clone_build DIR: HEAD cloned into DIR under the check's folder, and its
# default preset built there, without tests.
clone_build() {
  set -e
  git clone . "$BATS_FILE_TMPDIR/$1"
  cd "$BATS_FILE_TMPDIR/$1"
  cmake --preset default -DBUILD_TESTING=OFF
  cmake --build --preset default --parallel 2
  cd "$OLDPWD"
}

# clone_packages PARENT SOURCE ZONE: every package, from a clone of HEAD in
# PARENT/SOURCE, in the time zone ZONE.
clone_packages() {
  (
    set -e
    export TZ=$3
    # The default build type, with debug information.
    CXXFLAGS=-g clone_build "$1/$2"
    cd "$BATS_FILE_TMPDIR/$1/$2"
    (cd build && cpack -G DEB && cpack --config CPackSourceConfig.cmake)
    # Without its tests the build has no use for the preset's GoogleTest.
    cmake --preset win -DBUILD_TESTING=OFF --no-warn-unused-cli
    cmake --build --preset win --parallel 2
    (cd build-win && cpack -G ZIP)
    # The tarballs side by side, as each builds but one program.
    local preset pids=()
    for preset in $tarball_presets; do
      { cmake --preset $preset && cmake --build --preset $preset --target tarball; } &
      pids+=($!)
    done
    for preset in "${pids[@]}"; do wait "$preset"; done
  )
}

# debian_deb PARENT SOURCE BUILD TYPE: the .deb of a build of type TYPE
# with Debian's flags, in the folder BUILD of a clone in debian-PARENT/SOURCE.
debian_deb() {
  (
    set -e
    git clone . "$BATS_FILE_TMPDIR/debian-$1/$2"
    cd "$BATS_FILE_TMPDIR/debian-$1/$2"
    # The flags carry -g, and a prefix map of the folder they are taken in.
    local flag
    for flag in $(dpkg-buildflags --list); do export "$flag=$(dpkg-buildflags --get "$flag")"; done
    cmake --preset debian -B "$3" -DCMAKE_BUILD_TYPE="$4" -DBUILD_TESTING=OFF
    cmake --build "$3" --parallel 2
    (cd "$3" && cpack -G DEB)
  )
}

# deb: the .deb's name.
deb() { echo "listdir_$(news_version)_$(dpkg --print-architecture).deb"; }

@test "the builds' logs hold what they say on standard error, where CMake warns" {
  # git says on standard error which folder each clone goes to.
  run grep -c '^Cloning into ' "$BATS_FILE_TMPDIR/packages.log"
  assert_output 2
  run grep -c '^Cloning into ' "$BATS_FILE_TMPDIR/debian.log"
  assert_output 7
}

@test "two clones in other folders, at other times, in other time zones give the same .deb" {
  built packages
  same_bytes "$first/build/$(deb)" "$second/build/$(deb)"
}

@test "two clones in other folders, at other times, in other time zones give the same source archive" {
  built packages
  local archive=build/listdir-$(news_version)-Source.tar.gz
  same_bytes "$first/$archive" "$second/$archive"
}

@test "two clones in other folders, at other times, in other time zones give the same ZIP" {
  built packages
  local zip=build-win/listdir-$(news_version)-win64.zip
  same_bytes "$first/$zip" "$second/$zip"
}

@test "two clones in other folders, at other times, in other time zones give the same tarballs" {
  built packages
  local preset machine tarball
  for preset in $tarball_presets; do
    machine=${preset#musl-}
    [ "$preset" != musl ] || machine=x86_64
    tarball=build-$preset/listdir-$(news_version)-$machine-linux-musl.tar.gz
    same_bytes "$first/$tarball" "$second/$tarball"
  done
}

# same_debs TYPE FIRST SECOND: the builds FIRST and SECOND, folders of the
# check's own, are of type TYPE, and their .debs hold the same bytes.
same_debs() {
  built debian
  local build
  for build in "$2" "$3"; do
    grep -qx "CMAKE_BUILD_TYPE:STRING=$1" "$BATS_FILE_TMPDIR/$build/CMakeCache.txt" ||
      fail "$build is not a $1 build: $(grep '^CMAKE_BUILD_TYPE' "$BATS_FILE_TMPDIR/$build/CMakeCache.txt")"
  done
  same_bytes "$BATS_FILE_TMPDIR/$2/$(deb)" "$BATS_FILE_TMPDIR/$3/$(deb)"
}

@test "Debian's flags in its None build give the same .deb from folders of other names" {
  same_debs None debian-a/listdir/build-debian debian-b/listdir-source/another-build
}

@test "Debian's flags in RelWithDebInfo give the same .deb from folders of other names" {
  same_debs RelWithDebInfo debian-c/listdir/build-debug-info debian-d/listdir-other/other-build
}

# Release optimizes at link time, which compiles again in the build folder.
@test "Debian's flags in Release give the same .deb from folders of other names" {
  same_debs Release debian-e/listdir/build-release debian-f/listdir-other/other-release
}

@test "in a folder whose path holds brackets, the .deb stops, saying so, and the source archive is made" {
  built debian
  local archive=listdir-$(news_version)-Source.tar.gz
  cd "$BATS_FILE_TMPDIR/[brackets]/listdir/build"
  run cpack -G DEB
  assert_failure
  says "cpack cannot package in '$PWD', whose path holds [ or ]: run it from a build folder without them, or pass one with -B"
  # The way out that it gives: another folder to package in.
  run cpack -G DEB -B "$BATS_TEST_TMPDIR/packages"
  assert_success
  ls "$BATS_TEST_TMPDIR"/packages/listdir_*.deb || fail "no .deb in the folder given: $output"
  run cpack --config CPackSourceConfig.cmake
  assert_success
  [ -f "$archive" ] || fail "no $archive: $output"
}
