#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the RPM of the glibc 2.17 build holds what it should and owns no
# system folder, takes its texts from README.md, NEWS.md and the packager,
# leaves items before NEWS.md's first version out of its changelog,
# needs the C library alone up to GLIBC_2.17, is hardened, passes rpmlint,
# comes out byte for byte the same from two clones, and installs, verifies
# and erases in a scratch root; cpack stops without rpmbuild, and refuses
# any other build: Debian's own, musl's, a later glibc's.
# Needs: root (a mount namespace); rpm rpmlint devscripts binutils cpio git
# cmake ninja-build, and zig, which cmake/zig.cmake fetches once (npm openssl).
# Takes: about 1 minute (three glibc 2.17 builds of seconds each; zig's first
# glibc build of all adds a minute).
# Run alone: bats .ci/checks/rpm.bats

setup_file() {
  load helper
  needs_packages rpm rpmlint devscripts binutils cpio git ninja-build openssl
  command -v npm >/dev/null || needs_packages npm
  doc_packages README.md 'sudo apt-get install -y cmake ninja-build rpm npm openssl'
  # The README's lines make the package; the clones below take CONTRIBUTING's.
  doc_run README.md 'cmake --preset glibc2.17 && cmake --build --preset glibc2.17'
  # Only what this cpack makes, not a package of an earlier run.
  rm -f build-glibc2.17/*.rpm
  doc_run README.md '(cd build-glibc2.17 && cpack -G RPM)'
}

setup() {
  load helper
  package=build-glibc2.17/listdir-$(news_version)-1.x86_64.rpm
}

# unpack DIR: the package's files under DIR, as rpm2cpio gives them.
unpack() {
  mkdir -p "$1" && rpm2cpio "$package" | (cd "$1" && cpio -idm --quiet)
}

# scratch_install: the package installed in a root of the test's own, which
# has no glibc package to meet its requirements, hence --nodeps.
scratch_install() {
  root=$BATS_TEST_TMPDIR/root
  rpm --root "$root" --initdb
  rpm --root "$root" -i --nodeps "$package" 2>&1 | grep -v '^rpm: ' || true
  rpm --root "$root" -q listdir
}

# words: the text of standard input, its spaces and line ends made one space.
words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }

@test "cpack -G RPM makes listdir-VERSION-1.x86_64.rpm, the name that rpm gives it" {
  run ls build-glibc2.17/
  assert_line --regexp '\.rpm$'
  [ "$(ls build-glibc2.17/*.rpm)" = "$package" ] || fail "not the one package: $output"
  run rpm -qp --qf '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm' "$package"
  assert_output "$(basename "$package")"
}

@test "it holds the binary, the man page gzipped and the licence marked as licence" {
  run rpm -qpl "$package"
  assert_output "$(printf '%s\n' /usr/bin/listdir /usr/share/licenses/listdir \
    /usr/share/licenses/listdir/LICENSE /usr/share/man/man1/listdir.1.gz)"
  run rpm -qpL "$package"
  assert_output /usr/share/licenses/listdir/LICENSE
  unpack "$BATS_TEST_TMPDIR/files"
  cmp LICENSE "$BATS_TEST_TMPDIR/files/usr/share/licenses/listdir/LICENSE"
  gzip -dc "$BATS_TEST_TMPDIR/files/usr/share/man/man1/listdir.1.gz" | cmp build-glibc2.17/listdir.1
}

@test "it owns no folder that the system owns" {
  run rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$package"
  assert_success
  run grep '^d' <<<"$output"
  assert_output 'drwxr-xr-x /usr/share/licenses/listdir'
}

@test "its summary is the project's, its description the README's first paragraph, License MIT" {
  local paragraph
  paragraph=$(awk '/^#/ { next } /^$/ { if (text) exit; next } { text = text " " $0 }
    END { print text }' README.md | tr -d '`' | words)
  run rpm -qp --qf '%{DESCRIPTION}' "$package"
  [ "$(words <<<"$output")" = "$paragraph" ] || fail "description: $output"
  run rpm -qp --qf '%{SUMMARY}|%{LICENSE}' "$package"
  assert_output "$(sed -n 's/.*DESCRIPTION "\([^"]*\)".*/\1/p' CMakeLists.txt)|MIT"
}

@test "its description is filled to 72 columns: no line longer, none that takes the next word" {
  run rpm -qp --qf '%{DESCRIPTION}\n' "$package"
  assert_success
  [ "${#lines[@]}" -gt 1 ] || fail "the description is one line: $output"
  run awk 'length > 72 { print "longer than 72: " $0 }
    NR > 1 && length(prev) + 1 + length($1) <= 72 { print "could take \"" $1 "\": " prev }
    { prev = $0 }' <<<"$output"
  assert_output ''
}

@test "its payload is xz, which the rpm of RHEL 7, Amazon Linux 2 and SUSE 12 reads" {
  run rpm -qp --qf '%{PAYLOADCOMPRESSOR}' "$package"
  assert_output xz
}

@test "it provides listdir, for any architecture and for x86-64, of its version, alone" {
  run rpm -qp --provides "$package"
  assert_output "listdir = $(news_version)-1"$'\n'"listdir(x86-64) = $(news_version)-1"
}

@test "its Packager and its changelog's signer are LISTDIR_MAINTAINER" {
  local build=$BATS_FILE_TMPDIR/packager who='A Packager <packager@example.net>'
  run cmake --preset glibc2.17 -B "$build" "-DLISTDIR_MAINTAINER=$who"
  assert_success
  refute_output --partial 'CMake Warning'
  run cmake --build "$build" --parallel 4
  assert_success
  (cd "$build" && cpack -G RPM >/dev/null)
  run rpm -qp --qf '%{PACKAGER}\n%{CHANGELOGNAME}' "$build"/listdir-*.rpm
  assert_output "$who"$'\n'"$who - $(news_version)-1"
}

@test "its changelog is NEWS.md, newest first, dated as NEWS.md dates it" {
  run rpm -qp --changelog "$package"
  assert_success
  assert_line --index 0 "* $(date -u -d "$(news_date)" '+%a %b %d %Y') The listdir authors <listdir@example.org> - $(news_version)-1"
  [ "$(grep -c '^\* ' <<<"$output")" = "$(grep -c '^## ' NEWS.md)" ] || fail "entries: $output"
  # Every item of NEWS.md, and its further lines, in order.
  diff <(grep -E '^(- |  )' NEWS.md) <(grep -v -e '^\* ' -e '^$' <<<"$output")
}

@test "items before NEWS.md's first version are no version's: the changelog leaves them out" {
  local news=$BATS_TEST_TMPDIR
  printf '%s\n' '# made-up news' '' '- an item of no version' '  and its further line' '' \
    '## 2.0.0 (2027-01-01)' '' '- the item' '  its further line' >"$news/NEWS.md"
  run cmake -DCPACK_GENERATOR=RPM -DCPACK_LISTDIR_ZIG_TARGET=x86_64-linux-gnu.2.17 \
    -DCPACK_LISTDIR_SOURCE_DIR="$news" -DCPACK_PACKAGE_VERSION=2.0.0 -DCPACK_RPM_PACKAGE_RELEASE=1 \
    "-DCPACK_PACKAGE_CONTACT=A Name <a@example.org>" \
    -DCPACK_RPM_CHANGELOG_FILE="$BATS_TEST_TMPDIR/changelog" -P cmake/cpack-rpm.cmake
  assert_success
  run cat "$BATS_TEST_TMPDIR/changelog"
  assert_output "* Fri Jan 01 2027 A Name <a@example.org> - 2.0.0-1
- the item
  its further line"
}

# The texts that the fixture's package is made from: a further line of
# NEWS.md's first item, with a % alone and before a macro's name; and a
# README whose first paragraph fills its first line to 72 columns exactly.
fixture_news_line='  in 100% of cases, not %{_bindir} nor %%.'
fixture_long_word=$(printf 'w%.0s' {1..70})

# fixture_package: the package of a clone with those texts, made once.
fixture_package() {
  local clone=$BATS_FILE_TMPDIR/fixture
  if [ ! -d "$clone" ]; then
    git clone -q . "$clone" || return 1
    awk -v line="$fixture_news_line" '{ print } /^- / && !done { print line; done = 1 }' \
      NEWS.md >"$clone/NEWS.md"
    { printf '# listdir\n\n%s a\nb\n\n' "$fixture_long_word"; sed 1d README.md; } >"$clone/README.md"
    build_clone "$clone" UTC 022 >"$BATS_FILE_TMPDIR/fixture.log" 2>&1 ||
      { cat "$BATS_FILE_TMPDIR/fixture.log"; return 1; }
  fi
  echo "$clone/$package"
}

@test "a % of NEWS.md stays one % in its changelog, which rpm would expand as a macro" {
  local fixture
  fixture=$(fixture_package) || fail "the fixture's package: $fixture"
  run rpm -qp --changelog "$fixture"
  assert_line "$fixture_news_line"
}

@test "a paragraph that fills a line to 72 columns exactly is described in those lines" {
  local fixture
  fixture=$(fixture_package) || fail "the fixture's package: $fixture"
  run rpm -qp --qf '%{DESCRIPTION}' "$fixture"
  assert_output "$fixture_long_word a"$'\n'"b"
}

@test "it requires the C library alone, with no symbol newer than GLIBC_2.17" {
  run doc_run CONTRIBUTING.md 'rpm -qp --requires build-glibc2.17/'
  assert_success
  local requires newest
  requires=$(sed 1d <<<"$output")
  # No line but those: grep finds none, with status 1, not its own error's 2.
  run grep -v -E '^(libc\.so\.6\((GLIBC_[0-9.]+)?\)\(64bit\)|rpmlib\(.*)$' <<<"$requires"
  [ "$status" = 1 ] || fail "requires more than the C library (grep's status $status): $requires"
  newest=$(newest_glibc <<<"$requires")
  printf '%s\n' "$newest" 2.17 | sort -V -C || fail "requires glibc $newest: $requires"
}

@test "its binary needs libc.so.6 alone, with every symbol from it" {
  unpack "$BATS_TEST_TMPDIR/files"
  run libraries_needed "$BATS_TEST_TMPDIR/files/usr/bin/listdir"
  assert_output "[libc.so.6]"
  run readelf -VW "$BATS_TEST_TMPDIR/files/usr/bin/listdir"
  [ "$(grep -o 'File: [^ ]*' <<<"$output" | sort -u | xargs)" = "File: libc.so.6" ] || fail "$output"
}

@test "its binary is a hardened PIE: RELRO, BIND_NOW, stack protector, fortify, stack probes" {
  unpack "$BATS_TEST_TMPDIR/files"
  local binary=$BATS_TEST_TMPDIR/files/usr/bin/listdir
  # zig's glibc start files carry no control-flow marking, as Debian's do not.
  run hardening-check --nocfprotection "$binary"
  assert_success
  for mark in 'Position Independent Executable: yes' 'Stack protected: yes' \
    'Fortify Source functions: yes' 'Read-only relocations: yes' 'Immediate binding: yes'; do
    assert_output --partial "$mark"
  done
  # clang probes a frame of a page or more as it grows it, which
  # hardening-check, knowing GCC's probes alone, cannot see.
  run objdump -d --no-show-raw-insn "$binary"
  awk '/sub +\$0x1000,%rsp$/ { getline; if ($0 ~ /(mov|or)q? +\$0x0,\(%rsp\)$/) found = 1 }
    END { exit !found }' <<<"$output" || fail "no frame is probed"
  grep -q endbr64 <<<"$output" || fail "no endbr64: built without -fcf-protection"
}

@test "rpmlint passes it with the project's settings, and no filter is without its reason" {
  run doc_run CONTRIBUTING.md 'rpmlint -c cmake/rpmlint.toml build-glibc2.17/'
  assert_success
  assert_output --partial ' 0 errors, 0 warnings, 0 badness;'
  run awk '/^Filters/ { f = 1; next } f && /^]/ { exit }
    f && /^ *"/ && prev !~ /^ *#/ { print } { prev = $0 }' cmake/rpmlint.toml
  assert_output ''
}

# build_clone DIR TZ UMASK: the package made in a clone of the commit, as
# CONTRIBUTING.md makes it, with the time zone and the umask given, which
# it says last.
build_clone() {
  cd "$1" && unset SOURCE_DATE_EPOCH && export TZ=$2 && umask "$3" && preset glibc2.17 &&
    doc_run CONTRIBUTING.md '(cd build-glibc2.17 && cpack -G RPM)' &&
    echo "built in ${TZ-no time zone} under umask $(umask)"
}

@test "two clones in other folders, at other times and in other time zones, give the same bytes" {
  git clone -q . "$BATS_FILE_TMPDIR/one"
  git clone -q . "$BATS_FILE_TMPDIR/the-other.clone"
  run build_clone "$BATS_FILE_TMPDIR/one" Asia/Tokyo 022
  assert_success
  assert_line --index -1 "built in Asia/Tokyo under umask 0022"
  sleep 2
  run build_clone "$BATS_FILE_TMPDIR/the-other.clone" America/Los_Angeles 002
  assert_success
  assert_line --index -1 "built in America/Los_Angeles under umask 0002"
  cmp "$BATS_FILE_TMPDIR/one/$package" "$BATS_FILE_TMPDIR/the-other.clone/$package"
}

@test "its build time, every file's time and its build host come from the commit" {
  local commit_time
  commit_time=$(git log -1 --format=%ct)
  run rpm -qp --qf '%{BUILDTIME} %{BUILDHOST}\n[%{FILEMTIMES}\n]' "$package"
  assert_success
  assert_output "$commit_time reproducible"$'\n'"$(printf "$commit_time"'%.0s\n' 1 2 3 4)"
}

@test "installed in a scratch root, its files are where it says and rpm -V finds no change" {
  scratch_install
  run rpm --root "$root" -ql listdir
  assert_output "$(rpm -qpl "$package")"
  local file
  for file in $(rpm -qpl "$package"); do
    [ -e "$root$file" ] || fail "$file is not installed"
  done
  run rpm --root "$root" -V --nodeps listdir
  assert_success
  assert_output ''
}

@test "the installed binary lists a directory" {
  scratch_install
  mkdir "$BATS_TEST_TMPDIR/dir" && touch "$BATS_TEST_TMPDIR/dir/a" "$BATS_TEST_TMPDIR/dir/b c"
  run "$root/usr/bin/listdir" "$BATS_TEST_TMPDIR/dir"
  assert_success
  [ "$(sort <<<"$output")" = "$(printf "$BATS_TEST_TMPDIR/dir\\\\%s\n" . .. a 'b c' | sort)" ] ||
    fail "lines: $output"
}

@test "rpm -e leaves nothing of it" {
  scratch_install
  run rpm --root "$root" -e listdir
  assert_success
  run rpm --root "$root" -q listdir
  assert_failure
  # What remains is rpm's database, with the folders above it, and the
  # system's folders, which rpm made for the package in this empty root.
  local db path remaining=()
  db=$root$(rpm --eval %_dbpath)
  run find "$root" -path "$db" -prune -o -print
  for path in $(sort <<<"$output"); do
    [[ $db == "$path"/* ]] || remaining+=("$path")
  done
  [ "${remaining[*]}" = "$(printf "$root%s " /usr /usr/bin /usr/share /usr/share/licenses \
    /usr/share/man /usr/share/man/man1 | sed 's/ $//')" ] || fail "left: ${remaining[*]}"
}

@test "without rpmbuild, cpack -G RPM stops, naming the package to install" {
  run unshare -m sh -c 'mount --bind /dev/null /usr/bin/rpmbuild && cd build-glibc2.17 &&
    cpack -G RPM'
  assert_failure
  assert_output --partial 'cpack -G RPM needs rpmbuild (Debian: rpm)'
}

@test "from a build that is not glibc 2.17's, cpack -G RPM refuses, naming the build to use" {
  # Debian's own build, and zig's over musl and over a later glibc: a
  # configure alone, as the refusal comes before any build.
  local name options build
  while IFS=';' read -r name options; do
    build=$BATS_TEST_TMPDIR/$name
    # shellcheck disable=SC2086
    run cmake $options -B "$build" </dev/null
    assert_success
    refute_output --partial 'CMake Warning'
    run sh -c "cd '$build' && cpack -G RPM" </dev/null
    assert_failure
    assert_output --regexp 'cmake --preset glibc2.17 &&[[:space:]]+cmake --build --preset glibc2.17' ||
      fail "the $name build's cpack -G RPM"
    [ -z "$(ls "$build"/*.rpm 2>/dev/null)" ] || fail "the $name build made an RPM"
  done <<'EOF'
default;-S . -DBUILD_TESTING=OFF
musl;--preset musl
glibc2.28;--preset glibc2.17 -DLISTDIR_ZIG_TARGET=x86_64-linux-gnu.2.28
EOF
}
