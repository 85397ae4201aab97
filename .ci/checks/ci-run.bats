#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: .ci/run cannot pass what it should fail. Over made-up checks, in a
# copy of it with an empty list of packages, a check that fails and a check
# that skips each fail the run, with status 1 and their logs shown; the
# closing count line says how many passed and failed; a check named that
# does not exist stops the run; one whose name is a part of another's runs.
# .ci/packages lists what the checks install when run alone, and bats,
# which runs them: no more, no less.
# Needs: bats bats-support bats-assert. Takes: a few seconds.
# Run alone: bats .ci/checks/ci-run.bats

setup() {
  load helper
  ci=$BATS_TEST_TMPDIR/tree
  mkdir -p "$ci/.ci/checks"
  cp .ci/run "$ci/.ci/run"
  echo "# none: the made-up checks need nothing" >"$ci/.ci/packages"
  made_up_check passes 'true'
  made_up_check fails 'echo "the made-up failure"; false'
  made_up_check skips 'skip "for want of something"'
}

# checks_packages: the packages that the checks install as they start, a line each.
checks_packages() {
  sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' .ci/checks/*.bats .ci/checks/helper.bash |
    sed -nE 's/^[[:space:]]*needs_packages[[:space:]]+([^;|&#)]*).*/\1/p' | tr -s ' \t' '\n' | grep .
}

# made_up_check NAME BODY: a check of one property, whose test runs BODY.
made_up_check() {
  printf '@test "%s" {\n  %s\n}\n' "$1" "$2" >"$ci/.ci/checks/$1.bats"
}

@test "checks that pass pass the run, and the count says so" {
  run "$ci/.ci/run" passes
  assert_success
  assert_line --regexp '^== passes: passed in [0-9]+ s$'
  assert_equal "${lines[-1]}" "1 passed, 0 failed"
}

@test "a failing check fails the run, with its log, and the count says so" {
  run "$ci/.ci/run" passes fails
  assert_failure 1
  assert_line --regexp '^== fails failed after [0-9]+ s:$'
  assert_line 'not ok 1 fails'
  assert_line '# the made-up failure'
  assert_equal "${lines[-1]}" "1 passed, 1 failed"
}

@test "a skipped property is a failure" {
  run "$ci/.ci/run" skips passes
  assert_failure 1
  assert_line --regexp '^== skips failed after [0-9]+ s:$'
  assert_line 'ok 1 skips # skip for want of something'
  assert_equal "${lines[-1]}" "1 passed, 1 failed"
}

@test "with no names, every check runs and each counts" {
  run "$ci/.ci/run"
  assert_failure 1
  assert_equal "${lines[-1]}" "1 passed, 2 failed"
}

@test "a check that does not exist stops the run" {
  run "$ci/.ci/run" passes missing
  assert_failure 1
  assert_output "ci: no check named missing"
}

@test ".ci/packages lists the packages that the checks install, and bats, which runs them" {
  run diff <({ checks_packages; printf '%s\n' bats bats-support bats-assert; } | sort -u) \
    <(grep -v '^#' .ci/packages | tr -s ' ' '\n' | grep . | sort -u)
  assert_success
}

@test "a check whose name is a part of another's runs, and the run prints only its lines" {
  # "suite" is a part of "suites", a check of the lanes, and a lane of its own.
  made_up_check suite 'true'
  run "$ci/.ci/run" suite
  assert_success
  assert_equal "${#lines[@]}" 2
  assert_line --index 0 --regexp '^== suite: passed in [0-9]+ s$'
  assert_line --index 1 "1 passed, 0 failed"
}
