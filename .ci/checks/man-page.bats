#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the man page names the version and date of NEWS.md's newest
# release, its SYNOPSIS is the tool's usage line, groff finds nothing to
# warn of, each form of line and each exit status is an item of its own,
# and the literal messages show
# whole, without double spaces or hyphenated line ends, at every width; its
# examples print what it shows, each indented beneath the text that tells
# it, its error numbers are the platform's, the
# bytes it gives the failure line's Korean words are the tool's, and the
# pages that SEE ALSO names are there.
# Needs: g++ cmake libgtest-dev groff-base man-db python3.
# Takes: under a minute (the default build and its suites, where it is not there yet).
# Run alone: bats .ci/checks/man-page.bats

setup_file() {
  load helper
  needs_packages g++ cmake libgtest-dev groff-base man-db python3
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

@test "the SYNOPSIS is the tool's usage line, called by its name" {
  local usage
  usage=$(PATH="$PWD/build:$PATH" listdir)
  run bash -c 'MANWIDTH=80 man -l build/listdir.1 2>/dev/null | sed -n "/^SYNOPSIS\$/,/^[A-Z]/p"'
  assert_output "SYNOPSIS
       ${usage#usage: }

DESCRIPTION"
}

@test "each form of line and each exit status is an item of its own, its text at the list's indent" {
  local form status
  run bash -c 'LC_ALL=C.UTF-8 MANWIDTH=80 man -l build/listdir.1 2>/dev/null'
  for form in 'path\name' 'usage: program [path]' '함수 _findfirst() [pattern] 실패: error'; do
    grep -A 1 -xF "       $form" <<<"$output" | tail -n +2 | grep -q '^              [^ ]' ||
      fail "the form '$form' is no item of its own, with its text under it"
  done
  # A tag narrower than the indent has its text beside it, on its line.
  for status in 0 1; do
    grep -qE "^       $status {6}[^ ]" <<<"$output" ||
      fail "the exit status $status is no item of its own, with its text beside it"
  done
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

@test "the man page's examples print what it shows, a listing's lines in any order" {
  local pages=$BATS_TEST_TMPDIR/examples command count=0
  mkdir -p "$pages" "$BATS_TEST_TMPDIR/run/demo"
  touch "$BATS_TEST_TMPDIR/run/demo/notes.txt"
  # Each "$ command" of EXAMPLES into N.command, the lines under it into N.shown.
  LC_ALL=C.UTF-8 MANWIDTH=100 man -l build/listdir.1 2>/dev/null |
    sed -n '/^EXAMPLES$/,/^SEE ALSO$/p' |
    awk -v to="$pages" '/^ +\$ / { n++; open = 1; sub(/^ +\$ /, ""); print > (to "/" n ".command"); next }
      /^$/ { open = 0 } open { sub(/^ +/, ""); print > (to "/" n ".shown") }'
  for command in "$pages"/*.command; do
    run bash -c "cd \"\$1\" && PATH=\"\$2:\$PATH\" && $(cat "$command")" - \
      "$BATS_TEST_TMPDIR/run" "$PWD/build"
    assert_success
    assert_equal "$(sort <<<"$output")" "$(sort "${command%.command}.shown")"
    count=$((count + 1))
  done
  # Every example of the page's source, none missed by the reading above.
  [ "$count" -gt 0 ] && [ "$count" = "$(grep -c '^\$ ' doc/listdir.1.in)" ] ||
    fail "of the $(grep -c '^\$ ' doc/listdir.1.in) examples of the page's source, $count ran"
}

@test "each example is indented beneath the text that tells it, and that text is at the section's indent" {
  run bash -c 'LC_ALL=C.UTF-8 MANWIDTH=80 man -l build/listdir.1 2>/dev/null |
    sed -n "/^EXAMPLES\$/,/^SEE ALSO\$/p" | sed "1d;\$d"'
  assert_success
  # A paragraph of text is at 7 columns, an example, from its "$ " on, at 14.
  run awk '/^$/ { kind = ""; next }
    { match($0, /^ */) }
    kind == "" { kind = RLENGTH == 14 && /^ +\$ / ? 14 : RLENGTH == 7 && !/^ +\$/ ? 7 : "none" }
    RLENGTH != kind { print "at " RLENGTH " columns: " $0; wrong = 1 }
    END { exit wrong }' <<<"$output"
  assert_success
}

@test "the error numbers that the man page gives are the platform's" {
  local pair count=0
  while read -r pair; do
    [ "${pair%% *}" = "$(python3 -c 'import errno, sys; print(getattr(errno, sys.argv[1]))' \
      "$(tr -d '()' <<<"${pair#* }")")" ] || fail "the man page gives $pair"
    count=$((count + 1))
  done < <(MANWIDTH=100 man -l build/listdir.1 2>/dev/null | tr -s ' \n' '  ' |
    grep -oE '[0-9]+ \(E[A-Z]+\)')
  [ "$count" -ge 5 ] || fail "the man page gives $count error numbers, not the 5 or more it did"
}

@test "the bytes that the man page gives the Korean words are those of the tool's failure line" {
  local page printed
  page=$(MANWIDTH=100 man -l build/listdir.1 2>/dev/null | tr -s ' \n' '  ' |
    grep -oE '\(([0-9A-F]{2} ){3}[0-9A-F]{2} and ([0-9A-F]{2} ){3}[0-9A-F]{2}\)' | tr -d '()')
  [ -n "$page" ] || fail "the man page gives the Korean words no bytes"
  # The runs of bytes past ASCII in the line, as the page writes them.
  printed=$(build/listdir "$BATS_TEST_TMPDIR/missing" | od -An -v -tx1 | tr 'a-f' 'A-F' |
    tr -s ' \n' '\n\n' | awk 'NF { if ($1 ~ /^[89A-F]/) { run = run (run == "" ? "" : " ") $1; next }
      if (run != "") { print run; run = "" } }' | paste -sd '|' | sed 's/|/ and /')
  assert_equal "$page" "$printed"
}

@test "each page that SEE ALSO names is there, in the section that it gives" {
  local name section count=0
  while read -r name section; do
    man -w "$section" "$name" >/dev/null || fail "SEE ALSO names $name($section), which man does not find"
    count=$((count + 1))
  done < <(sed -n '/^\.SH SEE ALSO$/,/^\.SH /p' doc/listdir.1.in |
    sed -nE 's/^\.BR ([a-z]+) \(([0-9])\),?$/\1 \2/p')
  [ "$count" -ge 2 ] || fail "SEE ALSO names $count pages, not the 2 it did"
}
