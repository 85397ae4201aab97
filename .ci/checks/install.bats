#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: `cmake --install` and the uninstall as README.md writes them, under
# /usr/local, under a prefix with a space and under a DESTDIR, and after a
# `cpack -G DEB` that came between them; an uninstall that tells each file
# that it removes and each that was gone before it, and fails on a path
# that it cannot remove, leaving it as it was; an uninstall that refuses
# a manifest naming files outside its prefix; and a user without root
# against root's records, whose uninstall fails, naming the file, and
# whose install stops before it copies anything; the install for
# yourself into ~/.local, on PATH there, and the README's MANPATH line,
# with which man finds the page.
# Needs: root (it installs into /usr/local, under the machine's lock after
# its build, and runs as the user nobody), g++ cmake libgtest-dev git
# util-linux dpkg-dev file binutils man-db; /usr/local as it found it after.
# Takes: under a minute (the default build and its suites, and a build of a clone).
# Run alone: bats .ci/checks/install.bats

bats_require_minimum_version 1.5.0

setup_file() {
  load helper
  needs_packages g++ cmake libgtest-dev git util-linux dpkg-dev file binutils man-db
  preset default
  doc_run_whole README.md "cmake -S . -B build && cmake --build build --parallel"
  hold_system_lock
  chmod 755 "$BATS_RUN_TMPDIR" "$BATS_FILE_TMPDIR"  # the user nobody reaches into it
  # The README's install under /usr/local, as the check found it.
  found_under_local=$(ls -d /usr/local/bin/listdir /usr/local/share/man/man1/listdir.1.gz 2>/dev/null |
    xargs)
  export found_under_local
}

setup() { load helper; }

teardown_file() {
  load helper
  # What a failed test left installed goes, under /usr/local too where the
  # check found nothing there: the last install's records may be another
  # prefix's, and a failed uninstall removes nothing.
  if [ -f build/install_manifest.txt ]; then
    cmake --build build --target uninstall >/dev/null 2>&1 || true
  fi
  [ -n "${found_under_local-}" ] || rm -f /usr/local/bin/listdir /usr/local/share/man/man1/listdir.1.gz
}

uninstall() { doc_run README.md 'sudo cmake --build build --target uninstall'; }

@test "the README's install puts the tool and its man page under /usr/local, and it lists" {
  system_lock_held
  run doc_run README.md 'sudo cmake --install build'
  assert_success
  [ -x /usr/local/bin/listdir ] || fail "no /usr/local/bin/listdir after the install: $output"
  [ -f /usr/local/share/man/man1/listdir.1.gz ] || fail "no man page after the install: $output"
  lists_small_folder /usr/local/bin/listdir
}

@test "the README's uninstall removes what the install put under /usr/local" {
  [ -f build/install_manifest.txt ] || doc_run README.md 'sudo cmake --install build'
  run uninstall
  assert_success
  [ ! -e /usr/local/bin/listdir ] || fail "the uninstall left /usr/local/bin/listdir: $output"
  [ ! -e /usr/local/share/man/man1/listdir.1.gz ] || fail "the uninstall left the man page: $output"
}

@test "after cpack -G DEB, the uninstall still removes the install before it" {
  # cpack's staged install must leave the install's records alone.
  local prefix=$BATS_TEST_TMPDIR/prefix
  cmake --install build --prefix "$prefix" >/dev/null
  run doc_run CONTRIBUTING.md '(cd build && cpack -G DEB)'
  assert_success
  run uninstall
  assert_success
  run find "$prefix" -type f
  assert_output ''
}

@test "an uninstall with no manifest fails, saying there is nothing to uninstall" {
  # An install left by a test before goes first, so that none stays behind.
  [ ! -f build/install_manifest.txt ] || cmake --build build --target uninstall >/dev/null
  run uninstall
  assert_failure
  says "Nothing to uninstall"
}

@test "an install under a prefix with a space, and its uninstall, leave no file there" {
  local prefix="$BATS_TEST_TMPDIR/a prefix"
  cmake --install build --prefix "$prefix" >/dev/null
  run bash -c 'cd "$1" && find . -type f | sort | xargs' - "$prefix"
  assert_output "./bin/listdir ./share/man/man1/listdir.1.gz"
  run uninstall
  assert_success
  run find "$prefix" -type f
  assert_output ''
}

@test "the uninstall tells each file that it removes, and each that was gone before it" {
  local prefix=$BATS_TEST_TMPDIR/prefix
  cmake --install build --prefix "$prefix" >/dev/null
  rm "$prefix/share/man/man1/listdir.1.gz"
  run uninstall
  assert_success
  assert_line --partial "Removing $prefix/bin/listdir"
  refute_line --partial "Already gone: $prefix/bin/listdir"
  assert_line --partial "Already gone: $prefix/share/man/man1/listdir.1.gz"
  refute_line --partial "Removing $prefix/share/man/man1/listdir.1.gz"
}

@test "a path that the uninstall cannot remove stays under its name, named as still there" {
  # A folder with a file in it, where the install put the man page: no
  # remove takes it, though a rename would.
  local prefix=$BATS_TEST_TMPDIR/prefix page
  cmake --install build --prefix "$prefix" >/dev/null
  page=$prefix/share/man/man1/listdir.1.gz
  rm "$page" && mkdir "$page" && echo "not the tool's" >"$page/kept"
  run uninstall
  assert_failure
  says "$page: it is still there"
  [ -f "$page/kept" ] || fail "the uninstall did not leave $page as it was: $(ls -d "$page"*)"
  [ -f build/install_manifest.txt ] || fail "the failed uninstall lost its manifest"
  rm -r "$page"
  run uninstall
  assert_success
}

@test "under a DESTDIR the uninstall removes what went there, not the host's own file" {
  local stage=$BATS_TEST_TMPDIR
  mkdir -p "$stage/host/usr/bin"
  echo "the host's own" >"$stage/host/usr/bin/listdir"
  (cd "$stage" && DESTDIR=staged cmake --install "$OLDPWD/build" --prefix "$stage/host/usr" >/dev/null)
  [ -x "$stage/staged$stage/host/usr/bin/listdir" ] || fail "nothing went under the DESTDIR"
  run uninstall
  assert_success
  run find "$stage/staged" -type f
  assert_output ''
  [ "$(cat "$stage/host/usr/bin/listdir")" = "the host's own" ] ||
    fail "the DESTDIR uninstall removed a file outside DESTDIR"
}

@test "the uninstall refuses a manifest that names a file outside its prefix, and removes nothing" {
  local stage=$BATS_TEST_TMPDIR destdir case line victim
  # Each case: the DESTDIR of the install (none, or one), and a line that
  # the manifest is given, naming the victim, relative to the stage.
  for case in ":/a prefix/../victim" "/a/staged:/../../etc/x" "/a/staged:/elsewhere/victim"; do
    destdir=${case%%:*} line=${case#*:}
    rm -rf "${stage:?}"/*
    mkdir -p "$stage/a" "$stage/etc"
    if [ -n "$destdir" ]; then
      (cd "$stage/a" && DESTDIR=staged cmake --install "$OLDPWD/build" --prefix /usr >/dev/null)
      [ "$line" = /../../etc/x ] && victim=$stage/etc/x || victim=$stage$destdir$line
    else
      cmake --install build --prefix "$stage/a prefix" >/dev/null
      line=$stage$line victim=$stage/victim
    fi
    mkdir -p "$(dirname "$victim")" && echo "not the tool's" >"$victim"
    printf '\n%s\n' "$line" >>build/install_manifest.txt
    run uninstall
    assert_failure
    says "Not uninstalling"
    says "$line"
    [ -f "$victim" ] || fail "the uninstall removed $victim, outside its prefix"
    [ -n "$(find "$stage" -name listdir -type f)" ] || fail "the refused uninstall removed files"
    for record in install_manifest.txt install_destdir.txt install_prefix.txt; do
      [ -f "build/$record" ] || fail "the refused uninstall lost build/$record"
    done
    rm build/install_manifest.txt
  done
}

# user_build: a clone built by a user without root, and installed from by
# root under root-prefix, once for the tests that follow.
user_build() {
  user=$BATS_FILE_TMPDIR/user/listdir root_prefix=$BATS_FILE_TMPDIR/root-prefix
  if [ ! -x "$user/build/listdir" ]; then
    git clone -q . "$user"
    cmake -S "$user" -B "$user/build" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$user/build" --parallel 4 >/dev/null
    chown -R 65534:65534 "$BATS_FILE_TMPDIR/user"
    # The clone is the user's, each file of it, as a build of its own is,
    # until root's install writes its records there.
    [ -z "$(find "$BATS_FILE_TMPDIR/user" ! -user 65534 -print -quit)" ] ||
      fail "the user's clone holds a file of another owner: $(find "$BATS_FILE_TMPDIR/user" ! -user 65534 -print -quit)"
  fi
  [ -f "$user/build/install_manifest.txt" ] ||
    cmake --install "$user/build" --prefix "$root_prefix" >/dev/null
}

@test "a user's uninstall of root's install fails, naming the file, and keeps the records" {
  user_build
  run ! as_nobody cmake --build "$user/build" --target uninstall
  says "$root_prefix/bin/listdir: Permission denied"
  [ -x "$root_prefix/bin/listdir" ] || fail "the failed uninstall lost the tool"
  for record in install_manifest.txt install_destdir.txt install_prefix.txt; do
    [ -f "$user/build/$record" ] || fail "the failed uninstall lost $record"
  done
}

@test "a user's install over root's records stops before it copies anything" {
  user_build
  run -1 as_nobody cmake --install "$user/build" --prefix "$BATS_FILE_TMPDIR/nobody/.local"
  says "records an install by another user (root's, after sudo?), which this one cannot write \
over. Remove that install first, as that user (sudo cmake --build ... --target uninstall), or \
install from a build folder of your own (cmake -S . -B build-user)."
  [ ! -e "$BATS_FILE_TMPDIR/nobody/.local" ] || fail "the refused install copied files"
}

@test "root's uninstall then removes all of root's install" {
  user_build
  # The command that the refused install names, as root.
  run cmake --build "$user/build" --target uninstall
  assert_success
  [ ! -e "$root_prefix/bin/listdir" ] || fail "root's uninstall left the tool: $output"
  [ ! -e "$user/build/install_manifest.txt" ] || fail "root's uninstall left its manifest"
}

@test "the README's install for yourself puts listdir in ~/.local/bin, and its MANPATH finds the page" {
  local home=$BATS_TEST_TMPDIR/home manpath
  mkdir -p "$home"
  # The README builds build-user whole; its install is what this proves.
  cmake -S . -B build-user -DBUILD_TESTING=OFF >/dev/null && cmake --build build-user >/dev/null
  run env HOME="$home" bash -c "$(doc_line README.md 'cmake --install build-user --prefix')"
  assert_success
  lists_small_folder "$home/.local/bin/listdir"
  run env HOME="$home" PATH="$home/.local/bin:$PATH" bash -c 'command -v listdir'
  assert_output "$home/.local/bin/listdir"
  manpath=$(grep -o 'export MANPATH="[^`]*"' README.md)
  [ -n "$manpath" ] || fail "README.md gives no MANPATH line"
  run env HOME="$home" bash -c "$manpath && man -w listdir"
  assert_output "$home/.local/share/man/man1/listdir.1.gz"
  rm -rf build-user
}
