#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the any-Linux tarballs hold a stripped static PIE, its man page,
# LICENSE and README, owned 0/0 with modes 0644 and 0755, whoever builds
# them and under any umask, and two builders give the same bytes; a strip,
# tar or gzip that fails stops one, saying so, and leaves none; the
# README's install from one and its removal, and the tarball's README's own
# installs and the commands that it quotes. The user nobody builds from a
# copy that it can reach, so that the check runs from a checkout anywhere,
# /root included.
# Needs: root (it installs into /usr/local, as it found it after, under the
# machine's lock in those tests alone, and runs
# as the user nobody), cmake ninja-build git file man-db npm openssl (zig),
# googletest (the aarch64 build holds its unit tests).
# Takes: 2 to 3 minutes (the musl builds, and one as nobody, which
# compiles zig's C library in a cache of its own).
# Run alone: bats .ci/checks/tarballs.bats

setup_file() {
  load helper
  needs_packages cmake ninja-build git file openssl man-db googletest
  command -v npm >/dev/null || needs_packages npm
  doc_packages README.md 'sudo apt-get install -y cmake ninja-build npm openssl'
  chmod 755 "$BATS_RUN_TMPDIR" "$BATS_FILE_TMPDIR"  # the user nobody reaches into it
  preset musl
  preset musl-aarch64
  (umask 022 && doc_run CONTRIBUTING.md 'cmake --build --preset musl --target tarball')
  (umask 022 && doc_run CONTRIBUTING.md 'cmake --build --preset musl-aarch64 --target tarball')
}

setup() { load helper; }

# The tests that install under /usr/local set `installs`: what they put
# there goes, passed or failed.
teardown() {
  [ -z "${installs-}" ] || rm -f /usr/local/bin/listdir /usr/local/share/man/man1/listdir.1
}

# contents TARBALL: what the tarball holds, each entry's mode, owner and name.
contents() { tar tvzf "$1" | awk '{ print $1, $2, $6 }' | xargs; }

expected_contents() {  # expected_contents NAME
  echo "drwxr-xr-x 0/0 $1/ -rw-r--r-- 0/0 $1/LICENSE -rw-r--r-- 0/0 $1/README" \
    "-rwxr-xr-x 0/0 $1/listdir -rw-r--r-- 0/0 $1/listdir.1"
}

@test "each tarball holds listdir, listdir.1, LICENSE and README, owned 0/0, 0644 and 0755" {
  local tarball name
  for tarball in build-musl/listdir-*-x86_64-linux-musl.tar.gz \
    build-musl-aarch64/listdir-*-aarch64-linux-musl.tar.gz; do
    name=$(basename "$tarball" .tar.gz)
    run contents "$tarball"
    assert_output "$(expected_contents "$name")"
  done
}

@test "a strip, tar or gzip that fails stops the tarball, saying so, and leaves none" {
  local tool message out=$BATS_TEST_TMPDIR/out zig
  zig=$(sed -n 's/^LISTDIR_ZIG:[A-Z]*=//p' build-musl/CMakeCache.txt)
  [ -n "$zig" ] || fail "build-musl names no zig"
  while IFS='|' read -r tool message; do
    run cmake -DNAME=failed -DBINARY=build-musl/listdir -DMAN_PAGE=build-musl/listdir.1 \
      -DLICENSE=LICENSE -DREADME=build-musl/README-linux "-DOBJCOPY=$zig" "-DSOURCE_DIR=$PWD" \
      "-DOUTPUT_DIR=$out" "-D$tool" -P cmake/linux-tarball.cmake
    assert_failure
    assert_output --partial "$message"
    refute_output --partial "Made "
    [ ! -s "$out/failed.tar.gz" ] || fail "with $tool, a tarball was left: $out/failed.tar.gz"
    rm -rf "$out"
  done <<'EOF'
OBJCOPY=false|cannot strip build-musl/listdir
TAR_PROGRAM=false|tar or gzip failed
GZIP_PROGRAM=false|tar or gzip failed
EOF
}

@test "each tarball's listdir is a stripped static PIE" {
  local tarball name
  for tarball in build-musl/listdir-*-x86_64-linux-musl.tar.gz \
    build-musl-aarch64/listdir-*-aarch64-linux-musl.tar.gz; do
    name=$(basename "$tarball" .tar.gz)
    tar -xzf "$tarball" -C "$BATS_TEST_TMPDIR" "$name/listdir"
    run file "$BATS_TEST_TMPDIR/$name/listdir"
    assert_output --partial "static-pie linked, stripped"
  done
}

@test "the README's install from the tarball puts the tool and its man page in place, and it lists" {
  hold_system_lock
  system_lock_held
  installs=yes
  doc_run README.md 'cmake --preset musl && cmake --build --preset musl --target tarball'
  doc_run README.md 'tar -xzf build-musl/listdir-*-x86_64-linux-musl.tar.gz -C build-musl'
  doc_run README.md 'sudo install -D -m 755 build-musl/listdir-*-musl/listdir '
  doc_run README.md 'sudo install -D -m 644 build-musl/listdir-*-musl/listdir.1 '
  lists_small_folder /usr/local/bin/listdir
  cmp build-musl/listdir.1 /usr/local/share/man/man1/listdir.1
  # man finds it there (Debian's /usr/local/man is a link to share/man).
  run man -w listdir
  [ "$(realpath "$output")" = /usr/local/share/man/man1/listdir.1 ] || fail "man -w finds $output"
  doc_run README.md 'sudo rm /usr/local/bin/listdir ' 's/.*`\(rm [^`]*\)`.*/\1/'
  [ ! -e /usr/local/bin/listdir ] && [ ! -e /usr/local/share/man/man1/listdir.1 ] ||
    fail "the README's removal left the tool or its page"
}

@test "the tarball's README installs as root, and for a user into ~/.local" {
  local tarball name home=$BATS_TEST_TMPDIR/home
  hold_system_lock
  system_lock_held
  installs=yes
  tarball=$(ls build-musl/listdir-*-x86_64-linux-musl.tar.gz)
  name=$(basename "$tarball" .tar.gz)
  tar -xzf "$tarball" -C "$BATS_TEST_TMPDIR"
  cd "$BATS_TEST_TMPDIR/$name"
  doc_run README 'install -D -m 755 listdir /usr/local/bin/listdir'
  doc_run README 'install -D -m 644 listdir.1 /usr/local/share/man/man1/listdir.1'
  lists_small_folder /usr/local/bin/listdir
  [ -f /usr/local/share/man/man1/listdir.1 ] || fail "no man page under /usr/local"
  HOME=$home doc_run README 'install -D -m 755 listdir ~/.local/bin/listdir'
  HOME=$home doc_run README 'install -D -m 644 listdir.1 ~/.local/share/man/man1/listdir.1'
  lists_small_folder "$home/.local/bin/listdir"
  [ -f "$home/.local/share/man/man1/listdir.1" ] || fail "no man page under ~/.local"
}

@test "each command that the tarball's README quotes does what it says, or is the sources' own" {
  local tarball name text quote kinds='' version
  version=$(news_version)
  tarball=$(ls build-musl/listdir-*-x86_64-linux-musl.tar.gz)
  name=$(basename "$tarball" .tar.gz)
  tar -xzf "$tarball" -C "$BATS_TEST_TMPDIR"
  cd "$BATS_TEST_TMPDIR/$name"
  text=$(tr -s ' \n' '  ' <README)
  while IFS= read -r quote; do
    case $quote in
      'listdir DIR') kinds+=' synopsis' ;;
      'man listdir') kinds+=' man' ;;
      "$(uname -m)") kinds+=' machine' ;;
      'uname -m')
        kinds+=' uname'
        [[ $text == *"where \`uname -m\` prints \`$(uname -m)\`."* ]] ||
          fail "the README of the $(uname -m) tarball says that uname -m prints otherwise" ;;
      'listdir '*'| iconv '*)
        kinds+=' iconv'
        run env PATH="$PWD:$PATH" sh -c "$quote"
        assert_output "함수 _findfirst() [missing\\*.*] 실패: 2" ;;
      'listdir '*)
        kinds+=' option'
        [[ $text == *"\`$quote\` prints the failure line for a path named \"${quote#listdir }\""* ]] ||
          fail "the README says otherwise of what \`$quote\` prints"
        run env PATH="$PWD:$PATH" sh -c "$quote | iconv -f cp949 -t utf-8"
        assert_output "함수 _findfirst() [${quote#listdir }\\*.*] 실패: 2" ;;
      'cmake '* | 'export '*)
        kinds+=" ${quote%% *}"
        grep -qF -- "$quote" "$OLDPWD/README.md" "$OLDPWD/CONTRIBUTING.md" ||
          fail "neither README.md nor CONTRIBUTING.md gives \`$quote\`" ;;
      *) fail "the README quotes \`$quote\`, which this test does not know" ;;
    esac
  done < <(grep -oE '`[^`]+`' <<<"$text" | tr -d '`')
  # Each kind of quote that it had is there still.
  [ "$(xargs -n 1 <<<"$kinds" | sort -u | xargs)" = "cmake export iconv machine man option synopsis uname" ] ||
    fail "the README quotes, of the kinds it had, only:$kinds"
  # The source archive that it names is the one that package_source makes.
  [[ $text == *" listdir-$version-Source.tar.gz. "* ]] ||
    fail "the README names another source archive than listdir-$version-Source.tar.gz"
}

# nobody_build: a clone made and built by the user nobody under umask 002,
# with root's zig, once for the tests that need it. It clones a copy of the
# checkout that nobody can reach wherever the checkout is, /root included.
nobody_build() {
  tree=$BATS_FILE_TMPDIR/nobody/listdir
  [ -f "$BATS_FILE_TMPDIR/nobody.done" ] && return
  local zig
  zig=$(.ci/fetch-zig)
  mkdir -p "$BATS_FILE_TMPDIR/zig"
  cp -al "$(dirname "$zig")" "$BATS_FILE_TMPDIR/zig/" 2>/dev/null ||
    cp -a "$(dirname "$zig")" "$BATS_FILE_TMPDIR/zig/"
  git clone -q --no-hardlinks . "$BATS_FILE_TMPDIR/checkout"
  # The clone is of root's copy, which git trusts only when told.
  as_nobody git config --global --add safe.directory '*'
  run as_nobody env LISTDIR_ZIG="$BATS_FILE_TMPDIR/zig/$(basename "$(dirname "$zig")")/zig" \
    sh -c 'umask 002 && git clone -q "$1" "$2" && cd "$2" && cmake --preset musl &&
      cmake --build --preset musl --target tarball' - "$BATS_FILE_TMPDIR/checkout" "$tree"
  assert_success
  touch "$BATS_FILE_TMPDIR/nobody.done"
}

@test "a tarball built by a user without root under umask 002 is owned 0/0, 0644 and 0755" {
  nobody_build
  local tarball
  tarball=$(ls "$tree"/build-musl/listdir-*-x86_64-linux-musl.tar.gz)
  run contents "$tarball"
  assert_output "$(expected_contents "$(basename "$tarball" .tar.gz)")"
}

@test "root under umask 022 and nobody under umask 002 build the same tarball" {
  nobody_build
  local tarball
  tarball=$(ls build-musl/listdir-*-x86_64-linux-musl.tar.gz)
  run cmp "$tarball" "$tree/$tarball"
  assert_success
}
