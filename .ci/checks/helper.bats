#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the checks' own helper cannot pass what it should fail. doc_run
# fails on a failing command, on a CMake warning, on a line that the
# document lacks or holds twice, and runs the line as the document writes it,
# with the lines that it runs on into.
# Needs: nothing. Takes: a second.
# Run alone: bats .ci/checks/helper.bats

setup() {
  load helper
  doc=$BATS_TEST_TMPDIR/doc.md
  printf '%s\n' '```sh' 'sudo echo "as written" && true' 'false && echo never' \
    'echo "CMake Warning (dev) at CMakeLists.txt:1" && true' 'echo twice' 'echo twice' \
    'false &&' '  echo "continued, never"' '```' >"$doc"
}

@test "doc_run runs the document's line, less sudo" {
  run doc_run "$doc" 'as written'
  assert_success
  assert_line 'as written'
}

@test "doc_run fails where the command fails" {
  run doc_run "$doc" 'echo never'
  assert_failure
  assert_output --partial 'failed with status 1: false && echo never'
}

@test "doc_run fails where CMake warns" {
  run doc_run "$doc" 'CMake Warning'
  assert_failure
  assert_output --partial 'CMake warned'
}

@test "doc_run fails where the document lacks the line or holds it twice" {
  run doc_run "$doc" 'no such line'
  assert_failure
  assert_output --partial "has no line with 'no such line'"
  run doc_run "$doc" 'echo twice'
  assert_failure
  assert_output --partial 'more than one line'
}

@test "doc_run's rewrite applies to the line before it runs" {
  run doc_run "$doc" 'as written' 's/as written/rewritten/'
  assert_success
  assert_line 'rewritten'
}

@test "doc_run runs a command that runs on past its line's && as one" {
  run doc_run "$doc" 'continued, never'
  assert_failure
  assert_output --partial 'failed with status 1: false && echo "continued, never"'
}
