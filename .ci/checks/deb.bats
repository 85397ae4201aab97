#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the .deb that README.md makes and installs, for real: its version,
# its removal, its files, its Depends and fields, lintian's verdict, its
# dates (SOURCE_DATE_EPOCH's, else the last commit's), its Maintainer, and
# a binary that needs the C library alone; cpack stops, naming the tool,
# where one that the .deb needs is missing; the weekdays and months that
# the .deb's and the RPM's changelogs give, and that items before NEWS.md's
# first version are left out of the .deb's; the package listdir is left
# installed only where the check found it so.
# Needs: root (it installs and removes the package listdir, under the
# machine's lock after its build), g++ cmake
# libgtest-dev dpkg-dev file binutils lintian devscripts util-linux; the
# package listdir as it found it after.
# Takes: about a minute (the default build and its suites, a build of its own, lintian).
# Run alone: bats .ci/checks/deb.bats

setup_file() {
  load helper
  needs_packages g++ cmake libgtest-dev dpkg-dev file binutils lintian devscripts util-linux
  preset default
  doc_run CONTRIBUTING.md '(cd build && cpack -G DEB)'
  hold_system_lock
  found=$(package_status)
  export found
}

setup() {
  load helper
  deb=$(ls build/listdir_*_*.deb)
}

# package_status: dpkg's status of the package listdir, or nothing.
package_status() { dpkg-query -W -f='${Status}' listdir 2>/dev/null || true; }

# leave_as_found: removes the package listdir where the check found none.
# apt here waits for dpkg's lock, which another check's install may hold.
leave_as_found() {
  [ "${found-}" = "install ok installed" ] ||
    apt-get -o DPkg::Lock::Timeout=600 remove -y -qq listdir >/dev/null 2>&1 || true
}

teardown_file() { leave_as_found; }

@test "the README's package install installs the .deb, of NEWS.md's version, and it lists" {
  system_lock_held
  # The README's apt lines wait here for dpkg's lock, which another check's
  # install of its packages may hold at the time.
  doc_packages README.md 'sudo apt-get install -y dpkg-dev file'
  doc_run_whole README.md 'cmake -S . -B build && cmake --build build --parallel'
  run doc_packages README.md '(cd build && cpack -G DEB) && sudo apt-get install -y ./build/listdir_'
  assert_success
  run dpkg-query -W -f='${Version}' listdir
  assert_output "$(news_version)"
  lists_small_folder /usr/bin/listdir
}

@test "the README's apt-get remove removes the package" {
  # Installed here, so that the test alone removes something too.
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "./$deb" >/dev/null
  [ -x /usr/bin/listdir ] || fail "no package installed to remove"
  run doc_run README.md 'apt-get remove -y listdir' \
    's/.*`\(apt-get remove -y listdir\)`.*/\1/; s/apt-get remove /apt-get -o DPkg::Lock::Timeout=600 remove /'
  assert_success
  [ ! -e /usr/bin/listdir ] || fail "apt-get remove left /usr/bin/listdir: $output"
}

@test "the .deb holds the tool, its man page, copyright and changelog, and no lintian override" {
  local file
  run dpkg-deb -c "$deb"
  for file in usr/bin/listdir usr/share/man/man1/listdir.1.gz usr/share/doc/listdir/copyright \
    usr/share/doc/listdir/changelog.gz; do
    assert_line --regexp "\./$file\$"
  done
  refute_output --partial lintian
}

@test "the .deb depends on libc6 (>= 2.34) alone" {
  run dpkg-deb -f "$deb" Depends
  assert_output "libc6 (>= 2.34)"
}

@test "lintian --pedantic finds no error nor warning" {
  run lintian --pedantic --fail-on error,warning "$deb"
  assert_success
}

@test "CONTRIBUTING's lintian line prints no tag, only that root is not recommended" {
  run doc_run CONTRIBUTING.md 'lintian --pedantic --display-info'
  assert_success
  # The first line is the command that ran.
  run grep -v -e '^\$ ' -e '^running with root privileges is not recommended!$' <<<"$output"
  assert_output ''
}

@test "cpack -G DEB stops, naming dpkg-shlibdeps, file or objcopy, where it is missing" {
  local tool
  for tool in dpkg-shlibdeps file objcopy; do
    run bash -c 'cd build && unshare -m sh -c "mount --bind /dev/null /usr/bin/$1 && cpack -G DEB"' \
      - "$tool"
    assert_failure
    assert_output --regexp "cpack -G DEB needs ([^ ]*/)?$tool "
  done
  doc_run CONTRIBUTING.md '(cd build && cpack -G DEB)'
}

@test "every date in the .deb is SOURCE_DATE_EPOCH's where it is set" {
  (cd build && SOURCE_DATE_EPOCH=1700000000 cpack -G DEB >/dev/null)
  run bash -c 'TZ=UTC dpkg-deb -c "$1" | awk "{ print \$4, \$5 }" | sort -u | xargs' - "$deb"
  doc_run CONTRIBUTING.md '(cd build && cpack -G DEB)'
  assert_output "2023-11-14 22:13"
}

@test "every date in the .deb is the last commit's where SOURCE_DATE_EPOCH is not set" {
  (cd build && env -u SOURCE_DATE_EPOCH cpack -G DEB >/dev/null)
  run bash -c 'TZ=UTC dpkg-deb -c "$1" | awk "{ print \$4, \$5 }" | sort -u | xargs' - "$deb"
  assert_output "$(TZ=UTC date -d "@$(git log -1 --format=%ct)" '+%Y-%m-%d %H:%M')"
}

@test "LISTDIR_MAINTAINER on the configure line signs the .deb and its changelog" {
  local maintainer="A Packager <packager@example.net>" unpacked=$BATS_TEST_TMPDIR/maintained
  run cmake -S . -B build-maintainer -DBUILD_TESTING=OFF "-DLISTDIR_MAINTAINER=$maintainer"
  assert_success
  refute_output --partial "CMake Warning"
  cmake --build build-maintainer --parallel 4 >/dev/null
  (cd build-maintainer && cpack -G DEB >/dev/null)
  run dpkg-deb -f build-maintainer/listdir_*.deb Maintainer
  assert_output "$maintainer"
  dpkg-deb -x build-maintainer/listdir_*.deb "$unpacked"
  run zcat "$unpacked/usr/share/doc/listdir/changelog.gz"
  assert_output --partial " -- $maintainer  "
}

@test "the packaged binary needs the C library alone, is hardened, and has no .comment" {
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/deb"
  run needs_libc_alone "$BATS_TEST_TMPDIR/deb/usr/bin/listdir"
  assert_success
  run readelf -SW "$BATS_TEST_TMPDIR/deb/usr/bin/listdir"
  refute_output --partial .comment
}

@test "the .deb's copyright is in Debian's machine-readable form, with the licence's terms" {
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/copyright"
  local copyright=$BATS_TEST_TMPDIR/copyright/usr/share/doc/listdir/copyright
  run head -n 1 "$copyright"
  assert_output "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  run grep -c -e '^License: Expat$' -e '^ Permission is hereby granted' "$copyright"
  assert_output 2
  run grep '^Upstream-Name:' "$copyright"
  assert_output "Upstream-Name: listdir"
  # Its paragraphs' fields, in order: the header, then one for every file,
  # whose holders are the licence's.
  run awk '/^$/ { print "--"; next } /^[^ ]/ { print $1 }' "$copyright"
  assert_output "$(printf '%s\n' Format: Upstream-Name: -- Files: Copyright: License:)"
  local holders
  holders=$(sed -n 's/^Copyright (c) //p' LICENSE)
  run grep -x -e 'Files: \*' -e "Copyright: $holders" "$copyright"
  assert_output "Files: *"$'\n'"Copyright: $holders"
  # The licence's terms, word for word, each line indented and each blank
  # line a lone dot, as the format wants.
  run sed '1,/^License: Expat$/d' "$copyright"
  assert_output "$(sed -e '1,/^Permission/{/^Permission/!d}' -e 's/^$/./' -e 's/^/ /' LICENSE)"
}

@test "the .deb is in the section utils, not CPack's default devel, at priority optional" {
  run dpkg-deb -f "$deb" Section Priority
  assert_output "Section: utils"$'\n'"Priority: optional"
}

@test "the .deb's changelog is NEWS.md: each release for unstable, each item in order" {
  dpkg-deb -x "$deb" "$BATS_TEST_TMPDIR/changelog"
  local changelog=$BATS_TEST_TMPDIR/changelog/usr/share/doc/listdir/changelog.gz
  run bash -c 'zcat "$1" | grep -v "^ -- " | grep .' - "$changelog"
  assert_success
  # NEWS.md's headings and items, as Debian's changelog writes them.
  diff <(sed -n -e 's/^## \([^ ]*\) .*/listdir (\1) unstable; urgency=medium/p;t' \
    -e 's/^- /  * /p;t' -e 's/^  /    /p' NEWS.md) <(printf '%s\n' "$output")
  zcat "$changelog" >"$BATS_TEST_TMPDIR/changelog.txt"
  run dpkg-parsechangelog -l "$BATS_TEST_TMPDIR/changelog.txt" --all --show-field Distribution
  [ "$(sort -u <<<"$output")" = unstable ] || fail "distributions: $output"
}

@test "items before NEWS.md's first version are no version's: the changelog leaves them out" {
  local news=$BATS_TEST_TMPDIR/NEWS.md
  printf '%s\n' '# made-up news' '' '- an item of no version' '  and its further line' '' \
    '## 2.0.0 (2027-01-01)' '' '- the item' '  its further line' >"$news"
  run cmake -DNEWS="$news" -DOUTPUT="$BATS_TEST_TMPDIR/changelog" -DPACKAGE=listdir -DVERSION=2.0.0 \
    "-DMAINTAINER=A Name <a@example.org>" -P cmake/debian-changelog.cmake
  assert_success
  run cat "$BATS_TEST_TMPDIR/changelog"
  assert_output "listdir (2.0.0) unstable; urgency=medium

  * the item
    its further line

 -- A Name <a@example.org>  Fri, 01 Jan 2027 00:00:00 +0000"
}

@test "the changelogs' weekday and month are date's, in every month and around leap days" {
  local script=$BATS_TEST_TMPDIR/weekdays.cmake dates
  dates="2027-01-01 2027-01-31 2027-02-01 2027-02-28 2027-03-01 2027-04-30 2027-05-15 2027-06-01
    2027-07-04 2027-08-31 2027-09-09 2027-10-10 2027-11-11 2027-12-31 2024-02-29 2000-02-29
    2000-03-01 1900-02-28 1900-03-01 2100-01-01 2026-12-21"
  cat >"$script" <<SCRIPT
include("$PWD/cmake/day-of-week.cmake")
foreach(date IN ITEMS $dates)
  string(REPLACE "-" ";" parts "\${date}")
  list(GET parts 0 year)
  list(GET parts 1 month)
  list(GET parts 2 day)
  math(EXPR month "\${month}")
  math(EXPR day "\${day}")
  day_of_week(\${year} \${month} \${day} weekday)
  math(EXPR index "\${month} - 1")
  list(GET months \${index} name)
  message("\${date} \${weekday} \${name}")
endforeach()
SCRIPT
  run cmake -P "$script"
  assert_success
  assert_output "$(for date in $dates; do echo "$date $(LC_ALL=C date -u -d "$date" '+%a %b')"; done)"
}

@test "the package listdir is left installed only where the check found it so" {
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "./$deb" >/dev/null
  leave_as_found
  if [ "$found" = "install ok installed" ]; then
    assert_equal "$(package_status)" "install ok installed"
  else
    [ "$(package_status)" != "install ok installed" ] || fail "the check leaves listdir installed"
  fi
}
