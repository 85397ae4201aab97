#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the source archive is `git archive` of the tracked files at HEAD;
# unpacked outside a git checkout it builds the .deb and the any-Linux
# tarball, dated NEWS.md's newest release, the same bytes twice; unpacked
# inside another git checkout it takes neither that checkout's commit time
# nor its files. NEWS.md's release date is the epoch that date(1) gives,
# in every month and on leap days; unpacked with a NEWS.md whose newest
# heading is of another version, or undated, it does not configure. A build
# of the packages that fails shows its own log.
# Needs: g++ cmake libgtest-dev git dpkg-dev file binutils ninja-build
# npm openssl (zig for the tarball).
# Takes: about a minute (the default build and its suites, and three builds of the
# unpacked archive).
# Run alone: bats .ci/checks/source-archive.bats

setup_file() {
  load helper
  needs_packages g++ cmake libgtest-dev git dpkg-dev file binutils ninja-build openssl
  command -v npm >/dev/null || needs_packages npm
  preset default
  doc_run CONTRIBUTING.md 'cmake --build build --target package_source'
}

setup() {
  load helper
  archive=$(ls build/listdir-*-Source.tar.gz)
  name=$(basename "$archive" .tar.gz)
  release=$(TZ=UTC date -d "$(news_date)" '+%Y-%m-%d %H:%M')
}

# unpacked DIR [TAR-OPTION]: the source archive unpacked into DIR, which is
# in no git checkout unless the test made one around it; prints the tree.
unpacked() {
  mkdir -p "$1" && tar -xzf "$archive" -C "$1" ${2-} && printf '%s\n' "$1/$name"
}

# build_packages TREE: the .deb and the x86_64 tarball, built in TREE;
# fails, showing their log, where a build fails or CMake warns.
build_packages() {
  (
    cd "$1" &&
      cmake -S . -B build -DBUILD_TESTING=OFF &&
      cmake --build build --parallel 4 &&
      (cd build && cpack -G DEB) &&
      cmake --preset musl && cmake --build --preset musl --target tarball
  ) >"$1.log" 2>&1 || { cat "$1.log"; return 1; }
  clean_log "$1.log"
}

# released_builds: two unpackings of the archive outside any git checkout,
# one with the archive's file times and one with the time of unpacking, in
# folders of other names, built once for the tests that need them.
released_builds() {
  first=$BATS_FILE_TMPDIR/first/$name second=$BATS_FILE_TMPDIR/second-one/$name
  [ -f "$BATS_FILE_TMPDIR/released.done" ] && return
  unpacked "$BATS_FILE_TMPDIR/first" >/dev/null
  unpacked "$BATS_FILE_TMPDIR/second-one" --touch >/dev/null
  if git -C "$first" rev-parse 2>/dev/null; then fail "$first is inside a git checkout"; fi
  build_packages "$first"
  build_packages "$second"
  touch "$BATS_FILE_TMPDIR/released.done"
}

# dates PACKAGE: the dates and times of the files in the .deb or tarball.
dates() {
  case $1 in
    *.deb) TZ=UTC dpkg-deb -c "$1" ;;
    *) TZ=UTC tar -tvzf "$1" ;;
  esac | awk '{ print $4, $5 }' | sort -u | xargs
}

@test "the source archive is git archive's of HEAD" {
  run bash -c 'git archive --format=tar.gz --prefix="$1/" HEAD | cmp - "$2"' - "$name" "$archive"
  assert_success
}

@test "the source archive holds the files that git tracks, and only those" {
  run diff <(git ls-files | sort) \
    <(tar tzf "$archive" | sed -n 's|^[^/]*/||p' | grep -v '/$' | grep . | sort)
  assert_success
}

@test "unpacked outside a git checkout, it builds packages dated NEWS.md's newest release" {
  released_builds
  local package
  for package in "$first"/build/listdir_*.deb "$first"/build-musl/listdir-*-linux-musl.tar.gz \
    "$second"/build/listdir_*.deb "$second"/build-musl/listdir-*-linux-musl.tar.gz; do
    run dates "$package"
    assert_output "$release" || fail "$package is dated $output, not $release"
  done
}

@test "a build of the packages that fails shows its own log" {
  run build_packages "$BATS_TEST_TMPDIR/not-unpacked"
  assert_failure
  assert_output --partial "cd: $BATS_TEST_TMPDIR/not-unpacked: No such file or directory"
}

@test "two builds of the unpacked archive give the same bytes" {
  released_builds
  local package
  for package in build/listdir_*.deb build-musl/listdir-*-linux-musl.tar.gz; do
    run cmp "$first"/$package "$second"/$package
    assert_success
  done
}

@test "unpacked inside another git checkout, it takes neither its commit time nor its files" {
  local outer=$BATS_TEST_TMPDIR/outer tree
  git init -q "$outer"
  echo "the outer checkout's own" >"$outer/outer-only.txt"
  git -C "$outer" add outer-only.txt
  GIT_COMMITTER_DATE=@1000000000 GIT_AUTHOR_DATE=@1000000000 \
    git -C "$outer" -c user.name=outer -c user.email=outer@example.net commit -q -m outer
  tree=$(unpacked "$outer/unpacked")
  (
    cd "$tree" && cmake -S . -B build -DBUILD_TESTING=OFF && cmake --build build --parallel 4 &&
      cd build && cpack -G DEB
  ) >"$BATS_TEST_TMPDIR/build.log" 2>&1 || fail "$(cat "$BATS_TEST_TMPDIR/build.log")"
  run dates "$tree"/build/listdir_*.deb
  assert_output "$release"
  run cmake --build "$tree/build" --target package_source
  if [ "$status" = 0 ]; then
    run tar tzf "$tree"/build/listdir-*-Source.tar.gz
    refute_output --partial outer-only.txt
  else
    says "is not the top of one"
  fi
}

@test "NEWS.md's release date is the epoch that date(1) gives, in every month and on leap days" {
  local date news=$BATS_TEST_TMPDIR/NEWS.md script=$BATS_TEST_TMPDIR/epoch.cmake
  printf '%s\n' "include(\"$PWD/cmake/git-checkout.cmake\")" \
    'news_release_epoch("${NEWS}" epoch)' 'message("${epoch}")' >"$script"
  for date in 1999-12-31 2000-02-29 2024-01-31 2024-02-29 2025-02-28 2025-03-01 2026-06-15 \
    2026-12-21 2100-03-01; do
    printf '# listdir news\n\n## 1.0.0 (%s)\n' "$date" >"$news"
    run cmake -DNEWS="$news" -P "$script"
    assert_success
    assert_output "$(date -u -d "$date" +%s)"
  done
}

@test "unpacked with a NEWS.md whose newest heading is of another version, or undated, it does not configure" {
  local tree heading version
  version=$(news_version)
  tree=$(unpacked "$BATS_TEST_TMPDIR/news")
  while IFS= read -r heading; do
    sed -i "0,/^## .*/s//$heading/" "$tree/NEWS.md"
    run cmake -S "$tree" -B "$tree/build" -DBUILD_TESTING=OFF
    assert_failure
    says "NEWS.md: the newest heading, '$heading', is not '## $version (YYYY-MM-DD)'"
    rm -rf "$tree/build"
  done <<EOF
## 0.0.1 ($(news_date))
## $version
## $version (someday)
EOF
}
