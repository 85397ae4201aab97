#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: CONTRIBUTING.md's release line makes every package into dist/,
# emptied first, with SHA256SUMS that sha256sum -c accepts, signed by a
# throwaway key; README.md's verify lines accept the release and refuse it
# changed by one byte; two clones in folders of other names, time zones
# and umasks, one tagged and signed and one not, give the same SHA256SUMS;
# the source archive, unpacked outside any git checkout, makes every other
# package the same with README.md's lines; no key reaches the repository
# or what the release prints; the release refuses changes not committed,
# says where it is unsigned or not tagged, and stops, naming it, at a
# failed package, a key file that cannot be read and a wrong password.
# Where two builds differ, diffoscope shows how.
# Needs: g++ cmake ninja-build git dpkg-dev file binutils rpm npm openssl
# (zig) g++-mingw-w64-x86-64-posix minisign diffoscope-minimal.
# Takes: 1.5 to 2 minutes (two clones' releases side by side, then the
# source archive's, and five runs of the release in a clone built already).
# Run alone: bats .ci/checks/release.bats

bats_require_minimum_version 1.5.0

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build git dpkg-dev file binutils rpm openssl \
    g++-mingw-w64-x86-64-posix minisign diffoscope-minimal
  command -v npm >/dev/null || needs_packages npm
  doc_packages CONTRIBUTING.md 'sudo apt-get install -y g++ cmake ninja-build git dpkg-dev'
  doc_packages CONTRIBUTING.md 'sudo apt-get install -y g++-mingw-w64-x86-64-posix minisign'
  local stage=$BATS_FILE_TMPDIR tagged untagged
  mkdir "$stage/keys" "$stage/downloads"
  minisign -G -W -p "$stage/keys/listdir.pub" -s "$stage/keys/listdir.key" >/dev/null
  (
    set -e
    release_clone tagged listdir KST-9 022 "$stage/keys/listdir.key"
    # What a user downloads, and rebuilds from the source archive.
    cp "$stage/tagged/listdir/dist/"* "$stage/keys/listdir.pub" "$stage/downloads/"
    doc_packages README.md 'sudo apt-get install -y minisign'
    doc_packages README.md 'sudo apt-get install -y g++ cmake ninja-build dpkg-dev'
    doc_packages README.md 'sudo apt-get install -y g++-mingw-w64-x86-64-posix'
    local readme=$PWD/README.md
    cd "$stage/downloads"
    doc_run "$readme" 'listdir-*-Source/release/make' >"$stage/unpacked.out"
  ) >"$stage/tagged.log" 2>&1 &
  tagged=$!
  release_clone "untagged" listdir-source EST5 077 "" >"$stage/untagged.log" 2>&1 &
  untagged=$!
  finished "$tagged" tagged
  finished "$untagged" untagged
}

setup() {
  load helper
  tagged=$BATS_FILE_TMPDIR/tagged/listdir
  untagged=$BATS_FILE_TMPDIR/untagged/listdir-source
  downloads=$BATS_FILE_TMPDIR/downloads
  readme=$PWD/README.md
  version=$(news_version)
}

# release_clone PARENT SOURCE ZONE UMASK KEY: a clone of HEAD in PARENT/SOURCE,
# made and released in the time zone ZONE under UMASK, and, where KEY names
# a key, tagged and signed with it. Its dist/ holds a package of an older
# release first. The release prints into PARENT.out, its dist/ is kept as
# PARENT.dist, out of reach of the tests that break the clone.
release_clone() {
  (
    set -e
    umask "$4"
    export TZ=$3
    local stage=$BATS_FILE_TMPDIR
    git clone -q . "$stage/$1/$2"
    cd "$stage/$1/$2"
    mkdir dist && touch dist/listdir_0.9.0_amd64.deb
    if [ -n "$5" ]; then
      git -c user.name=release -c user.email=release@example.org \
        tag -a "v$(news_version)" -m "listdir $(news_version)"
      doc_run CONTRIBUTING.md 'listdir.key release/make' "s|~/.minisign/listdir.key|$5|" >"$stage/$1.out"
    else
      unset LISTDIR_SIGNING_KEY
      doc_run CONTRIBUTING.md 'listdir.key release/make' 's|^LISTDIR_SIGNING_KEY=[^ ]* ||' \
        >"$stage/$1.out"
    fi
    cp -r dist "$stage/$1.dist"
  )
}

# finished PID NAME: NAME.status is PID's exit status.
finished() {
  local status=0
  wait "$1" || status=$?
  echo "$status" >"$BATS_FILE_TMPDIR/$2.status"
}

# released NAME: fails, showing NAME.log, unless that release went well.
released() {
  [ "$(cat "$BATS_FILE_TMPDIR/$1.status")" = 0 ] ||
    fail "the release failed: $(cat "$BATS_FILE_TMPDIR/$1.log")"
}

# same_packages FIRST SECOND [LEFT-OUT]: the SHA256SUMS of the folders
# FIRST and SECOND are the same, but for FIRST's line of the package whose
# name LEFT-OUT, an extended regular expression, matches; or the check
# fails with diffoscope's account of each package that differs.
same_packages() {
  local first second name report=""
  first=$(grep -vxE "[0-9a-f]{64}  ${3:-}" "$1/SHA256SUMS" || true)
  second=$(cat "$2/SHA256SUMS")
  [ "$first" = "$second" ] && return
  for name in $(awk '{ print $2 }' <<<"$first"); do
    if [ ! -f "$2/$name" ]; then
      report+="no $name in $2"$'\n'
    elif ! cmp -s "$1/$name" "$2/$name"; then
      report+="$(diffoscope --no-progress "$1/$name" "$2/$name" || true)"$'\n'
    fi
  done
  fail "the sums of $1 and $2 differ: $(diff <(echo "$first") <(echo "$second"))"$'\n'"$report"
}

# release_in TREE [ENV...]: runs TREE's release, with ENV in its
# environment, as `run --separate-stderr` does.
release_in() {
  local tree=$1
  shift
  run --separate-stderr env "$@" "$tree/release/make"
}

# failed_with LINE: the last release failed with LINE as its last line on
# standard error, and status 1.
failed_with() {
  assert_failure 1
  [ "${stderr_lines[-1]}" = "$1" ] || fail "its last line is not '$1': $stderr"
}

# key_lines FILE: the lines of the minisign key FILE that are the key.
key_lines() { grep -v '^untrusted comment:' "$1"; }

# keys_in REPOSITORY: the tracked files of REPOSITORY that hold a minisign
# key, secret or public.
keys_in() { git -C "$1" grep -lE '^untrusted comment: minisign (public|encrypted secret) key'; }

@test "the release line makes every package into dist/, with SHA256SUMS that sha256sum -c accepts" {
  released tagged
  local arch presets=0 preset name
  arch=$(dpkg --print-architecture)
  for name in "listdir_${version}_$arch.deb" "listdir-$version-1.x86_64.rpm" \
    "listdir-$version-win64.zip" "listdir-$version-Source.tar.gz" \
    "listdir-$version-x86_64-linux-musl.tar.gz" "listdir-$version-aarch64-linux-musl.tar.gz"; do
    [ -f "$tagged/dist/$name" ] || fail "no dist/$name: $(ls "$tagged/dist")"
  done
  # A tarball for each preset that builds the static PIE, and nothing else.
  for preset in $(cmake --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p'); do
    cmake --preset "$preset" -N | grep -qx '  LISTDIR_STATIC="ON"' && presets=$((presets + 1))
  done
  run bash -c "ls '$tagged/dist' | grep -c -- '-linux-musl.*\.tar\.gz$'"
  assert_output "$presets"
  run bash -c "ls '$tagged/dist' | grep -cvxE 'SHA256SUMS(\.minisig)?'"
  assert_output "$((presets + 4))"
  # Bare names, each of dist/ but the sums and their signature.
  run diff <(awk '{ print $2 }' "$tagged/dist/SHA256SUMS") \
    <(ls "$tagged/dist" | grep -vxE 'SHA256SUMS(\.minisig)?')
  assert_success
  run grep -cvE '^[0-9a-f]{64}  [^/ ]+$' "$tagged/dist/SHA256SUMS"
  assert_output 0
  cd "$tagged/dist"
  run sha256sum -c --strict SHA256SUMS
  assert_success
}

@test "dist/ is emptied first: no package of an older release stays or is summed" {
  released tagged
  [ ! -e "$tagged/dist/listdir_0.9.0_amd64.deb" ] || fail "the older package stayed in dist/"
  run grep -F 0.9.0 "$tagged/dist/SHA256SUMS"
  assert_failure
}

@test "README's minisign line accepts the throwaway key's signature, and refuses SHA256SUMS changed by one byte" {
  released tagged
  cd "$downloads"
  doc_run_whole "$readme" 'minisign -Vm SHA256SUMS -p listdir.pub'
  local changed=$BATS_TEST_TMPDIR/changed
  mkdir "$changed" && cp SHA256SUMS SHA256SUMS.minisig listdir.pub "$changed/"
  cd "$changed"
  # The first sum's first digit, another.
  local digit=0
  [ "$(head -c 1 SHA256SUMS)" != 0 ] || digit=1
  sed -i "1s/^./$digit/" SHA256SUMS
  ! cmp -s SHA256SUMS "$downloads/SHA256SUMS" || fail "SHA256SUMS was not changed"
  [ "$(cmp -l SHA256SUMS "$downloads/SHA256SUMS" | wc -l)" = 1 ] || fail "more than one byte changed"
  run doc_run_whole "$readme" 'minisign -Vm SHA256SUMS -p listdir.pub'
  assert_failure
  assert_output --partial "Signature verification failed"
}

@test "README's sha256sum line accepts a part of the downloads, and refuses a package changed by one byte" {
  released tagged
  local part=$BATS_TEST_TMPDIR/part deb=listdir_${version}_$(dpkg --print-architecture).deb
  mkdir "$part" && cp "$downloads/SHA256SUMS" "$downloads/$deb" "$part/"
  cd "$part"
  run doc_run_whole "$readme" 'sha256sum -c --ignore-missing SHA256SUMS'
  assert_success
  assert_output --partial "$deb: OK"
  printf '\x01' | dd of="$deb" bs=1 seek=100 conv=notrunc status=none
  run doc_run_whole "$readme" 'sha256sum -c --ignore-missing SHA256SUMS'
  assert_failure
  assert_output --partial "$deb: FAILED"
}

@test "made-up folders whose sums differ fail, with diffoscope's account of a package or its absence" {
  local first=$BATS_TEST_TMPDIR/first second=$BATS_TEST_TMPDIR/second
  mkdir "$first" "$second"
  printf 'same\n' | tee "$first/same.txt" >"$second/same.txt"
  printf 'first\n' >"$first/differs.txt"
  printf 'second\n' >"$second/differs.txt"
  printf 'gone\n' | tee "$first/missing.txt" >"$first/left-out.txt"
  (cd "$first" && sha256sum -- *.txt >SHA256SUMS)
  (cd "$second" && sha256sum -- *.txt >SHA256SUMS)
  run same_packages "$first" "$second" 'left-out\.txt'
  assert_failure
  assert_output --partial "no missing.txt in $second"
  assert_output --regexp '-first'
  assert_output --regexp '\+second'
  refute_output --partial left-out.txt
  rm "$first/differs.txt" "$first/missing.txt"
  cp "$second/differs.txt" "$first/"
  (cd "$first" && sha256sum -- *.txt >SHA256SUMS)
  run same_packages "$first" "$second" 'left-out\.txt'
  assert_success
}

@test "two clones in folders of other names, time zones and umasks give the same SHA256SUMS" {
  released tagged
  released untagged
  same_packages "$BATS_FILE_TMPDIR/tagged.dist" "$BATS_FILE_TMPDIR/untagged.dist"
}

@test "the source archive, unpacked outside any git checkout, makes every other package the same by README's lines" {
  released tagged
  local tree
  tree=$(ls -d "$downloads"/listdir-*-Source)
  if git -C "$tree" rev-parse 2>/dev/null; then fail "$tree is inside a git checkout"; fi
  run grep -c '^release: no git checkout here, so no source archive' "$BATS_FILE_TMPDIR/unpacked.out"
  assert_output 1
  same_packages "$downloads" "$tree/dist" "listdir-$version-Source\.tar\.gz"
  cd "$downloads"
  run doc_run "$readme" 'cd listdir-*-Source/dist && sha256sum -c --ignore-missing ../../SHA256SUMS'
  assert_success
  refute_output --partial FAILED
}

@test "unsigned, the release says so on one line, and not tagged on another; signed and tagged, neither" {
  released tagged
  released untagged
  run grep -c '^release: unsigned, as LISTDIR_SIGNING_KEY names no minisign secret key file$' \
    "$BATS_FILE_TMPDIR/untagged.out"
  assert_output 1
  run grep -c "^release: commit [0-9a-f]* is not tagged v$version\$" "$BATS_FILE_TMPDIR/untagged.out"
  assert_output 1
  [ ! -e "$BATS_FILE_TMPDIR/untagged.dist/SHA256SUMS.minisig" ] || fail "unsigned, yet a signature"
  run grep -E 'unsigned|not tagged' "$BATS_FILE_TMPDIR/tagged.out"
  assert_output ''
}

@test "no key, secret or public, is in the repository or in what the release prints" {
  released tagged
  run keys_in .
  assert_output ''
  # The same search finds the release's own keys where they are tracked.
  local with_keys=$BATS_TEST_TMPDIR/with-keys
  git init -q "$with_keys"
  cp "$BATS_FILE_TMPDIR/keys/listdir.key" "$BATS_FILE_TMPDIR/keys/listdir.pub" "$with_keys/"
  git -C "$with_keys" add .
  run keys_in "$with_keys"
  assert_output $'listdir.key\nlistdir.pub'
  local line
  for line in $(key_lines "$BATS_FILE_TMPDIR/keys/listdir.key") \
    $(key_lines "$BATS_FILE_TMPDIR/keys/listdir.pub"); do
    run grep -rlF -- "$line" "$BATS_FILE_TMPDIR/tagged.out" "$BATS_FILE_TMPDIR/tagged.log"
    assert_output ''
  done
}

@test "changes not committed, a key among them, are refused and named, before dist/ is touched" {
  released untagged
  touch "$untagged/dist/kept"
  echo "a change" >>"$untagged/README.md"
  cp "$BATS_FILE_TMPDIR/keys/listdir.key" "$untagged/listdir.key"
  release_in "$untagged"
  git -C "$untagged" checkout -q README.md && rm "$untagged/listdir.key"
  failed_with "release: changes not committed, which the packages would hold: README.md listdir.key"
  [ -f "$untagged/dist/kept" ] || fail "dist/ was emptied"
  local line
  for line in $(key_lines "$BATS_FILE_TMPDIR/keys/listdir.key"); do
    [[ $output$stderr != *"$line"* ]] || fail "the release printed the key"
  done
}

@test "a package that fails stops the release, naming it, with no SHA256SUMS" {
  released untagged
  local broken=$BATS_TEST_TMPDIR/broken
  mkdir "$broken"
  printf '#!/bin/sh\necho "rpmbuild: broken here" >&2\nexit 1\n' >"$broken/rpmbuild"
  chmod +x "$broken/rpmbuild"
  release_in "$untagged" PATH="$broken:$PATH"
  failed_with "release: the RPM failed: cmake --build --preset glibc2.17 && (cd build-glibc2.17 && cpack -G RPM)"
  [ ! -e "$untagged/dist/SHA256SUMS" ] || fail "a SHA256SUMS without the RPM"
}

@test "a key file that cannot be read stops the release before it builds, naming the file" {
  released untagged
  touch "$untagged/dist/kept"
  release_in "$untagged" LISTDIR_SIGNING_KEY="$BATS_TEST_TMPDIR/missing.key"
  failed_with "release: cannot read the signing key file $BATS_TEST_TMPDIR/missing.key (LISTDIR_SIGNING_KEY)"
  [ -f "$untagged/dist/kept" ] || fail "dist/ was emptied"
}

@test "a file that is no key, or a wrong password, fails the release naming the key file and never its contents" {
  released untagged
  local keys=$BATS_TEST_TMPDIR/keys
  mkdir "$keys"
  echo "not a key but a secret: b5e1f0c2" >"$keys/listdir.key"
  release_in "$untagged" LISTDIR_SIGNING_KEY="$keys/listdir.key"
  failed_with "release: cannot sign with the key file $keys/listdir.key"
  [[ $output$stderr != *b5e1f0c2* ]] || fail "the release printed the key file"
  [ ! -e "$untagged/dist/SHA256SUMS" ] || fail "a SHA256SUMS, unsigned"
  # A key with a password, which minisign reads from standard input here.
  printf 'right\nright\n' | minisign -G -p "$keys/locked.pub" -s "$keys/locked.key" >/dev/null
  release_in "$untagged" LISTDIR_SIGNING_KEY="$keys/locked.key" < <(echo wrong)
  failed_with "release: cannot sign with the key file $keys/locked.key"
  local line
  for line in $(key_lines "$keys/locked.key"); do
    [[ $output$stderr != *"$line"* ]] || fail "the release printed the key"
  done
  [ ! -e "$untagged/dist/SHA256SUMS" ] || fail "a SHA256SUMS, unsigned"
  # With the right one it signs.
  release_in "$untagged" LISTDIR_SIGNING_KEY="$keys/locked.key" < <(echo right)
  assert_success
  run minisign -Vm "$untagged/dist/SHA256SUMS" -p "$keys/locked.pub"
  assert_success
}
