#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: no check runs a command whose result it drops. In every check,
# each bats `run` is followed, before the next `run` or the end of its
# test, by a line that reads what it left: an assertion, a `fail`, its
# status, output or lines, or a function of the file that reads them. A run
# at the end of a function of the file is its caller's to read. Its own
# made-up checks show that a dropped result is found. No check refutes one
# whole output, which any other output would pass, nor asserts a pattern,
# starting with ^, as the text itself; made-up lines show that each such
# line is found.
# Needs: python3. Takes: a second.
# Run alone: bats .ci/checks/run-results.bats

setup_file() {
  load helper
  needs_packages python3
}

setup() { load helper; }

# unread_runs FILE...: each `run` of FILE whose result no line reads, as
# FILE:LINE: the line; fails where there is one.
unread_runs() {
  python3 - "$@" <<'PY'
import re, sys

RUN = re.compile(r"(^|[;&|]\s*|\b(then|do|else)\s+)run\s")
READS = r"\b(assert|refute)_\w+|\bfail\b|\$\{?(status|output|lines|stderr|stderr_lines)\b|\$\{#lines"
FUNCTION = re.compile(r"^(\w+)\(\) *\{")
unread = []
for path in sys.argv[1:]:
    text = open(path).read().split("\n")
    # The file's functions that read a run's result, as an assertion does.
    readers = []
    for at, line in enumerate(text):
        if FUNCTION.match(line):
            body = text[at:]
            body = body[:next((i for i, l in enumerate(body) if l.rstrip().endswith("}")), 0) + 1]
            if any(re.search(READS, l) and not RUN.search(l) for l in body):
                readers.append(FUNCTION.match(line).group(1))
    reads = re.compile(READS + "".join(rf"|(^|\s){name}\b" for name in readers))
    pending, in_test, heredoc = None, False, None
    for number, line in enumerate(text, 1):
        code = line.strip()
        if heredoc:
            heredoc = None if code == heredoc else heredoc
            continue
        if code.startswith("#"):
            continue
        opened = re.search(r"<<-?'?(\w+)'?", code)
        heredoc = opened.group(1) if opened else None
        if line.startswith("@test "):
            in_test = True
        elif FUNCTION.match(line):
            in_test = False
        if line.startswith("}"):
            if pending and in_test:
                unread.append(pending)
            pending = None
        elif RUN.search(code):
            if pending and not reads.search(code):
                unread.append(pending)
            pending = f"{path}:{number}: {code}"
        elif pending and reads.search(code):
            pending = None
print("\n".join(unread))
sys.exit(1 if unread else 0)
PY
}

@test "every run in the checks has its result read" {
  run unread_runs .ci/checks/*.bats
  assert_success
}

@test "a run whose result no line reads is found, in a test and before another run" {
  # Its tests are written as _test, as bats would take @test lines here for its own.
  local made_up=$BATS_TEST_TMPDIR/made-up.bats
  sed 's/^_test /@test /' >"$made_up" <<'BATS'
reads() { assert_success; }
runs_for_its_caller() {
  run true
}
_test "read" {
  run true
  assert_success
  run true
  reads
  run true
  run cat <<<"$output"
  [ "$output" = "" ]
}
_test "dropped at the end" {
  run true
}
_test "dropped before another run" {
  run false
  run true
  assert_success
}
BATS
  run unread_runs "$made_up"
  assert_failure
  assert_output "$made_up:15: run true
$made_up:18: run false"
}

# whole_refutes FILE...: each refute_output of FILE that refutes one whole
# output, which any other output passes, as FILE:LINE: the line. Without
# an argument it refutes any output at all, as it should.
whole_refutes() {
  grep -nE '^[^#]*\brefute_output +([^- ]|-( |$))' "$@"
}

@test "no check refutes one whole output, and a made-up one that does is found" {
  run whole_refutes .ci/checks/*.bats
  assert_failure 1
  assert_output ''
  # Written as _refute_output, so that this file's own lines are not found.
  local made_up=$BATS_TEST_TMPDIR/made-up.bats refute=refute_output
  sed 's/_refute_output/refute_output/' >"$made_up" <<'BATS'
  _refute_output --partial "CMake Warning"
  _refute_output --regexp 'a|b'
  _refute_output "CMake Warning"
  _refute_output - <<<"whole"
  refute_line "a line"
  # _refute_output "in a comment"
  _refute_output
BATS
  run whole_refutes "$made_up"
  assert_success
  assert_output "3:  $refute \"CMake Warning\"
4:  $refute - <<<\"whole\""
}

# patterns_as_text FILE...: each assertion of a line or an output of FILE
# whose argument, given without --regexp, starts as a pattern does, with
# ^: it is read as the text itself, which no line holds.
patterns_as_text() {
  grep -nE "^[^#]*\b(assert|refute)_(line|output) +(-- +)?['\"]\^" "$@"
}

@test "no check asserts a pattern as text, and a made-up one that does is found" {
  run patterns_as_text .ci/checks/*.bats
  assert_failure 1
  assert_output ''
  # Written as _refute_line, so that this file's own lines are not found.
  local made_up=$BATS_TEST_TMPDIR/made-up.bats refute=refute_line assert=assert_output
  sed 's/_\(refute\|assert\)_/\1_/' >"$made_up" <<'BATS'
  _refute_line --regexp '^Test +#[0-9]+'
  _refute_line '^Test +#[0-9]+'
  _assert_output -- "^whole"
  _assert_line 'a ^ in its middle'
  # _refute_line '^in a comment'
BATS
  run patterns_as_text "$made_up"
  assert_success
  assert_output "2:  $refute '^Test +#[0-9]+'
3:  $assert -- \"^whole\""
}
