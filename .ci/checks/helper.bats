#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the checks' own helper cannot pass what it should fail. doc_run
# fails on a failing command, on a CMake warning, on a line that the
# document lacks or holds twice, and runs the line as the document writes it;
# and build folders are kept only where made from the sources at hand.
# Needs: nothing. Takes: a second.
# Run alone: bats .ci/checks/helper.bats

setup() {
  load helper
  doc=$BATS_TEST_TMPDIR/doc.md
  printf '%s\n' '```sh' 'sudo echo "as written" && true' 'false && echo never' \
    'echo "CMake Warning (dev) at CMakeLists.txt:1" && true' 'echo twice' 'echo twice' '```' >"$doc"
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

@test "build folders are kept where made from these sources, and removed where not" {
  local tree=$BATS_TEST_TMPDIR/tree
  mkdir -p "$tree/.ci/checks" && cd "$tree"
  git init -q && echo 'project(p)' >CMakeLists.txt && echo 'check' >.ci/checks/a.bats
  git add . && git -c user.name=t -c user.email=t@localhost commit -qm one
  mkdir -p build/stale build-win && fresh_build_folders 3>/dev/null
  [ ! -e build ] && [ ! -e build-win ] || fail "folders of unknown sources were kept"
  mkdir -p build/made && fresh_build_folders 3>/dev/null
  [ -d build/made ] || fail "a folder made from these sources was removed"
  echo 'changed' >.ci/checks/a.bats && fresh_build_folders 3>/dev/null
  [ -d build/made ] || fail "a change to a check alone removed the build folders"
  echo 'project(q)' >CMakeLists.txt && fresh_build_folders 3>/dev/null
  [ ! -e build ] || fail "a folder made before a change to the sources was kept"
  mkdir -p build/made && git -c user.name=t -c user.email=t@localhost commit -qam two &&
    fresh_build_folders 3>/dev/null
  [ ! -e build ] || fail "a folder made before a commit was kept"
}
