#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: mutate/run, the mutation pass, as CONTRIBUTING.md writes it, draws
# the same changes from one seed and others from another; draws from every
# kind of file in turn, never a blank line, a comment or a licence line, and
# in the documents only their code blocks; finds an owning check for every
# change that it can draw, and each line of mutate/owners owns something; --only keeps the changes of the numbers given;
# and, run on changes to the helper's own check, writes a row for each with
# its outcome, and their count, also from a checkout on a branch named
# mutate; each change's checks have a temporary folder of their own and are
# told the machine's one lock; fresh-roots runs for three changes at most
# at a time, and the changes that it owns start first; stopped, it ends the
# checks that run, counts none of their changes, and fails.
# Needs: python3 git bats bats-support bats-assert. Takes: some 20 seconds.
# Run alone: bats .ci/checks/mutate.bats

setup_file() {
  load helper
  doc_packages CONTRIBUTING.md 'sudo apt-get install -y python3 git'
}

setup() { load helper; }

# drawn ARGUMENT...: the changes that CONTRIBUTING.md's line draws, with
# ARGUMENT... beside its own, listed rather than run.
drawn() {
  doc_run CONTRIBUTING.md 'mutate/run -n' "s/\$/ --list $*/"
}

@test "one seed draws the same changes again, another seed others" {
  run drawn --seed 1
  assert_success
  local first=$output
  run drawn --seed 1
  assert_equal "$output" "$first"
  run drawn --seed 2
  [ "$output" != "$first" ] || fail "seeds 1 and 2 draw the same changes"
}

@test "every kind of file is drawn from in turn, and every change has its checks" {
  run mutate/run --list -n 90 --seed 3
  assert_success
  local kind
  for kind in src tests-cmake CMakeLists presets cmake doc ci bench doc-blocks; do
    [ "$(cut -f 2 <<<"$output" | grep -cx -- "$kind")" = 10 ] || fail "not 10 changes of $kind"
  done
  # Every change that can be drawn: mutate/owners names checks for each.
  run mutate/run --list -n 100000 --seed 3
  assert_success
}

@test "--only keeps the changes of those numbers, as the whole draw numbers them" {
  local whole
  whole=$(mutate/run --list -n 20 --seed 6)
  run mutate/run --list -n 20 --seed 6 --only 3 17
  assert_success
  assert_output "$(grep -E '^(mutate: seed 6|(3|17)	.*)$' <<<"$whole")"
  [ "${#lines[@]}" = 3 ] || fail "not the seed and two changes: $output"
}

@test "every line of the owners file owns some line of a tracked file that no line before it takes" {
  # The first matching line wins: one that never does names checks for nothing.
  run python3 - <<'PY'
import fnmatch, importlib.machinery, importlib.util, re
loader = importlib.machinery.SourceFileLoader("mutate_run", "mutate/run")
runner = importlib.util.module_from_spec(importlib.util.spec_from_loader("mutate_run", loader))
loader.exec_module(runner)
owners = runner.read_owners()
taken = set()
for path in runner.git("ls-tree", "-r", "--name-only", runner.HEAD).split("\n")[:-1]:
    for line in set(runner.git("show", f"{runner.HEAD}:{path}").split("\n")):
        taken.add(next((at for at, (glob, pattern, _) in enumerate(owners)
                        if fnmatch.fnmatch(path, glob) and (pattern is None or re.search(pattern, line))),
                       None))
for at, (glob, pattern, checks) in enumerate(owners):
    if at not in taken:
        print("owns nothing:", glob, f"/{pattern}/" if pattern else "", *checks)
PY
  assert_success
  assert_output ""
}

@test "no blank line, comment or licence line is drawn, nor a document's prose" {
  run mutate/run --list -n 100000 --seed 4
  assert_success
  run awk -F '\t' '$4 != "delete-line" { next }
    $5 ~ /^``|SPDX-License-Identifier/ || ($3 ~ /\.(cpp|h|c):/ ? $5 ~ /^`(\/\/|\/\*|\* )/ : $5 ~ /^`(#[^!]|\.\\")/)' \
    <<<"$output"
  assert_output ''
  local place path line
  for place in $(mutate/run --list -n 100000 --seed 4 | awk -F '\t' '$2 == "doc-blocks" { print $3 }'); do
    path=${place%:*} line=${place##*:}
    awk -v line="$line" '/^ *```/ { block = !block } NR == line { exit !block }' "$path" ||
      fail "$place is not in a code block"
  done
}

@test "a run of two changes writes a row for each, with its outcome, and their count" {
  run env TMPDIR="$BATS_TEST_TMPDIR" mutate/run --paths .ci/checks/helper.bats -n 2 -j 2 --seed 5 \
    -o "$BATS_TEST_TMPDIR/table.md"
  assert_success
  assert_line --regexp '^mutate: seed 5$'
  run grep -cE '^\| [0-9]+ \| ci \| \.ci/checks/helper\.bats:[0-9]+ \| [a-z-]+ \| .* \| (caught \| helper|survived \| ) \|' \
    "$BATS_TEST_TMPDIR/table.md"
  assert_output 2
  run grep -E '^\| all \|' "$BATS_TEST_TMPDIR/table.md"
  assert_output --regexp '^\| all \| [0-2] \| [0-2] \| 0 \| 0 \|$'
}

@test "a pass runs from a checkout on a branch named mutate, as the pass's own clones are" {
  git clone -q . "$BATS_TEST_TMPDIR/checkout"
  git -C "$BATS_TEST_TMPDIR/checkout" checkout -q -B mutate
  run env TMPDIR="$BATS_TEST_TMPDIR" "$BATS_TEST_TMPDIR/checkout/mutate/run" \
    --paths .ci/checks/helper.bats -n 1 -j 1 --seed 5 -o "$BATS_TEST_TMPDIR/table.md"
  assert_success
  run grep -cE '^\| 1 \| ci \| .* \| (caught \| helper|survived \| ) \|' "$BATS_TEST_TMPDIR/table.md"
  assert_output 1
}

@test "each change's checks have a temporary folder of their own, and share the machine's lock" {
  # A made-up project of one source file, owned by a check that notes its
  # TMPDIR: two changes must see two folders, neither the pass's own, and
  # one lock file, the pass's TMPDIR's, which a check outside the pass takes.
  local project=$BATS_TEST_TMPDIR/project
  mkdir -p "$project/mutate" "$project/.ci/checks" "$project/src"
  cp mutate/run "$project/mutate/"
  echo 'src/* probe' >"$project/mutate/owners"
  printf 'int first = 1;\nint second = 2;\n' >"$project/src/values.cpp"
  printf '@test "probe" { echo "$TMPDIR" >>%q; echo "$LISTDIR_SYSTEM_LOCK" >>%q; [ -d "$TMPDIR" ]; }\n' \
    "$BATS_TEST_TMPDIR/seen" "$BATS_TEST_TMPDIR/locks" >"$project/.ci/checks/probe.bats"
  git -C "$project" init -q
  git -C "$project" add .
  git -C "$project" -c user.name=probe -c user.email=probe@localhost commit -qm probe
  run env -u LISTDIR_SYSTEM_LOCK TMPDIR="$BATS_TEST_TMPDIR" "$project/mutate/run" --paths "src/*" \
    -n 2 -j 2 --seed 6 \
    -o "$BATS_TEST_TMPDIR/table.md"
  assert_success
  run sort -u "$BATS_TEST_TMPDIR/seen"
  assert_equal "${#lines[@]}" 2
  local folder
  for folder in "${lines[@]}"; do
    [[ $folder == "$BATS_TEST_TMPDIR"/listdir-mutate-*/?* ]] || fail "$folder is not the pass's own"
    [ ! -e "$folder" ] || fail "$folder outlived its change"
  done
  run sort -u "$BATS_TEST_TMPDIR/locks"
  assert_output "$BATS_TEST_TMPDIR/listdir-system.lock"
}

@test "a change that a check run a few at a time owns starts before the others" {
  # A made-up project: its fresh-roots check, which the pass runs a few at a
  # time, owns one file, a probe the other; each notes its start. The draw
  # numbers a change of the probe's first, yet fresh-roots' must start first.
  local project=$BATS_TEST_TMPDIR/project check
  mkdir -p "$project/mutate" "$project/.ci/checks" "$project/src"
  cp mutate/run "$project/mutate/"
  printf 'src/plain.cpp probe\nsrc/system.cpp fresh-roots\n' >"$project/mutate/owners"
  printf 'int first = 1;\nint second = 2;\nint third = 3;\n' >"$project/src/plain.cpp"
  printf 'int only = 1;\n' >"$project/src/system.cpp"
  for check in probe fresh-roots; do
    printf '@test "%s" { echo %s >>%q; }\n' "$check" "$check" "$BATS_TEST_TMPDIR/started" \
      >"$project/.ci/checks/$check.bats"
  done
  git -C "$project" init -q
  git -C "$project" add .
  git -C "$project" -c user.name=probe -c user.email=probe@localhost commit -qm probe
  run "$project/mutate/run" --paths "src/*" -n 4 --seed 1 --list
  assert_success
  assert_line --index 1 --regexp $'^1\tsrc\tsrc/plain\\.cpp:.*\tprobe$'
  assert_line --regexp $'\tsrc/system\\.cpp:1\t.*\tfresh-roots$'
  run env TMPDIR="$BATS_TEST_TMPDIR" "$project/mutate/run" --paths "src/*" -n 4 -j 1 --seed 1 \
    -o "$BATS_TEST_TMPDIR/table.md"
  assert_success
  run head -n 1 "$BATS_TEST_TMPDIR/started"
  assert_output fresh-roots
}

@test "of four changes that fresh-roots owns, run four at once, three at most run it at a time" {
  # A made-up project whose fresh-roots check notes its start and its end.
  local project=$BATS_TEST_TMPDIR/project
  mkdir -p "$project/mutate" "$project/.ci/checks" "$project/src"
  cp mutate/run "$project/mutate/"
  echo 'src/* fresh-roots' >"$project/mutate/owners"
  printf 'int first = 1;\nint second = 2;\nint third = 3;\nint fourth = 4;\n' \
    >"$project/src/values.cpp"
  printf '@test "roots" { echo start >>%q; sleep 2; echo end >>%q; }\n' \
    "$BATS_TEST_TMPDIR/turns" "$BATS_TEST_TMPDIR/turns" >"$project/.ci/checks/fresh-roots.bats"
  git -C "$project" init -q
  git -C "$project" add .
  git -C "$project" -c user.name=probe -c user.email=probe@localhost commit -qm probe
  run env TMPDIR="$BATS_TEST_TMPDIR" "$project/mutate/run" --paths "src/*" -n 4 -j 4 --seed 6 \
    -o "$BATS_TEST_TMPDIR/table.md"
  assert_success
  run awk '/start/ { n++ } /end/ { n-- } n > most { most = n } END { print NR, most }' \
    "$BATS_TEST_TMPDIR/turns"
  assert_output "8 3"
}

@test "stopped, it ends the checks that run, counts none of their changes, and fails" {
  # A made-up project whose check passes HEAD at once, fails a change of its
  # first line at once, and runs long on any other change, noting its start
  # and its end. The pass is stopped once the first change is counted, which
  # found that the check passes on HEAD, and the others' checks have started.
  local project=$BATS_TEST_TMPDIR/project pass tries=0 status=0
  mkdir -p "$project/mutate" "$project/.ci/checks" "$project/src"
  cp mutate/run "$project/mutate/"
  echo 'src/* probe' >"$project/mutate/owners"
  printf 'int first = 1;\nint second = 2;\nint third = 3;\n' >"$project/src/values.cpp"
  printf '%s\n' '@test "probe" {' \
    '  [ "$(head -n 1 src/values.cpp)" = "int first = 1;" ]' \
    "  [ \"\$(cat src/values.cpp)\" != '$(cat "$project/src/values.cpp")' ] || return 0" \
    '  echo started >>"$PROBE_STARTED"' '  sleep 60' '  echo ended >>"$PROBE_STARTED"' '}' \
    >"$project/.ci/checks/probe.bats"
  git -C "$project" init -q
  git -C "$project" add .
  git -C "$project" -c user.name=probe -c user.email=probe@localhost commit -qm probe
  # Seed 2 changes lines 1, 2 and 3, in that order.
  env TMPDIR="$BATS_TEST_TMPDIR" PROBE_STARTED="$BATS_TEST_TMPDIR/started" "$project/mutate/run" \
    --paths "src/*" -n 3 -j 3 --seed 2 -o "$BATS_TEST_TMPDIR/table.md" \
    >"$BATS_TEST_TMPDIR/pass.log" 2>&1 &
  pass=$!
  until grep -q '^mutate: 1/3 #1 .*: caught probe' "$BATS_TEST_TMPDIR/pass.log" &&
    [ "$(wc -l <"$BATS_TEST_TMPDIR/started" 2>/dev/null)" = 2 ]; do
    sleep 0.2
    ((++tries < 300)) || { kill "$pass"; fail "the checks did not start: $(cat "$BATS_TEST_TMPDIR/pass.log")"; }
  done
  kill -INT "$pass"
  wait "$pass" || status=$?
  assert_equal "$status" 1
  run cat "$BATS_TEST_TMPDIR/pass.log"
  assert_line 'mutate: stopped; the count is of the changes that finished'
  refute_output --regexp 'mutate: [23]/3 '
  assert_line '| all | 1 | 0 | 0 | 0 |'
  run grep -c '^| [0-9]' "$BATS_TEST_TMPDIR/table.md"
  assert_output 1
  # Ended, not left to end by themselves.
  run cat "$BATS_TEST_TMPDIR/started"
  assert_output $'started\nstarted'
}
