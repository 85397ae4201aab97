#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the man page names the version and date of NEWS.md's newest
# release, groff finds nothing to warn of, and the literal messages show
# whole, without double spaces or hyphenated line ends, at every width.
# Needs: g++ cmake libgtest-dev groff-base man-db.
# Takes: under a minute (the default build and its suites, where it is not there yet).
# Run alone: bats .ci/checks/man-page.bats

setup_file() {
  load helper
  needs_packages g++ cmake libgtest-dev groff-base man-db
  preset default
}

setup() { load helper; }

@test "the man page's .TH line names NEWS.md's newest version and date" {
  local th
  th=$(grep '^\.TH ' build/listdir.1)
  [[ $th == ".TH LISTDIR 1 $(news_date) \"listdir $(news_version)\""* ]] ||
    fail "build/listdir.1 has: $th"
}

@test "groff -ww finds nothing to warn of in the man page" {
  run groff -man -ww -z build/listdir.1
  assert_success
  assert_output ''
}

@test "the literal messages show whole, on one line, at widths 60, 80 and 120" {
  local width message
  for width in 60 80 120; do
    run bash -c 'MANWIDTH=$1 man -l build/listdir.1 2>/dev/null' - "$width"
    for message in "listdir: read error: Input/output error" \
      "listdir: write error: No space left on device"; do
      [[ $output == *"$message"* ]] || fail "the man page breaks '$message' at width $width"
    done
  done
}

@test "no double spaces nor hyphenated line ends at widths 60, 80 and 120" {
  local width
  for width in 60 80 120; do
    [ "$(MANWIDTH=$width man -l build/listdir.1 2>/dev/null | grep -c listdir)" -gt 1 ] ||
      fail "man shows no page at width $width"
    run bash -c 'MANWIDTH=$1 man -l build/listdir.1 2>/dev/null | sed "1d;\$d" |
      grep -nE "[^ ]  +[^ ]|[[:alpha:]][-‐]\$" | grep -vE "^[0-9]+: +[01] {6}"' - "$width"
    assert_output '' || fail "double spaces or hyphens in the man page at width $width"
  done
}
