#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: every file carries the licence line, the C++ is formatted as
# .clang-format says, and clang-tidy finds nothing in the tool, its tests
# and its benchmark's fixture, nor in the fuzz target; every header
# compiles alone, and included twice, with the flags of a file that uses it,
# as made-up headers without their guard or an include of theirs show.
# Needs: clang-format clang-tidy clang libclang-rt-14-dev cmake ninja-build
# libgtest-dev python3.
# Takes: some 3 minutes (two clang builds, then clang-tidy).
# Run alone: bats .ci/checks/lint.bats

setup_file() {
  load helper
  needs_packages clang-format clang-tidy clang libclang-rt-14-dev ninja-build libgtest-dev python3
}

setup() { load helper; }

# tidy BUILD FILE...: clang-tidy with the compile commands of BUILD, its
# findings as errors; the count of system headers' warnings is left out.
tidy() {
  local build=$1 log status=0
  shift
  log=$(clang-tidy -p "$build" --quiet --warnings-as-errors='*' "$@" 2>&1) || status=$?
  grep -v '^[0-9]* warnings\? generated\.$' <<<"$log" || true
  return "$status"
}

@test "every source file starts with its licence line" {
  local file files missing=()
  # JSON has no comments: the presets are data, as the top's are.
  files=$(git ls-files src tests fuzz bench cmake '*CMakeLists.txt' .ci doc release mutate |
    grep -v -e '^fuzz/seeds/' -e '^doc/windows/' -e '^doc/linux/' -e '\.json$')
  grep -qx src/main.cpp <<<"$files" || fail "the files read miss src/main.cpp: $files"
  for file in $files; do
    head -n 2 "$file" | grep -q "SPDX-License-Identifier: MIT" || missing+=("$file")
  done
  [ ${#missing[@]} -eq 0 ] || fail "no licence line in: ${missing[*]}"
}

@test "the C++ is formatted as .clang-format says" {
  run clang-format --dry-run -Werror $(git ls-files '*.cpp' '*.h')
  assert_success
}

@test "clang-tidy finds nothing in the tool, its tests and the FUSE fixture" {
  preset clang
  # The Windows files are checked by the win build with warnings as errors,
  # the macOS ones by the macOS builds.
  run tidy build-clang $(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
    grep -v -e '_win32\.cpp$' -e '^tests/windows_' -e '_funopen\.cpp$')
  assert_success
  assert_output ''
}

# headers_alone HEADER...: each HEADER that does not compile alone and
# included twice, with the flags of a file of the clang build that
# includes a header of its name, and why.
headers_alone() {
  python3 - "$@" <<'EOF'
import json, os, shlex, subprocess, sys
commands = json.load(open("build-clang/compile_commands.json"))
for header in sys.argv[1:]:
    include = f'#include "{os.path.basename(header)}"'
    users = [c for c in commands if include in open(c["file"], errors="replace").read()]
    if not users:
        print(header, "is included by no file of the clang build")
        continue
    words, kept = shlex.split(users[0]["command"]), []
    while words:
        word = words.pop(0)
        if word in ("-o", "-c", "-MT", "-MF"):
            words.pop(0)
        elif word not in ("-MD", users[0]["file"]):
            kept.append(word)
    twice = f'#include "{os.path.abspath(header)}"\n' * 2
    result = subprocess.run(kept + ["-fsyntax-only", "-x", "c++", "-"], input=twice, text=True,
                            capture_output=True, cwd=users[0]["directory"])
    if result.returncode != 0:
        print(header, "does not compile alone and twice:", result.stderr)
EOF
}

@test "every header compiles alone, and included twice, as a file of the clang build that uses it" {
  preset clang
  # shellcheck disable=SC2046
  run headers_alone $(git ls-files '*.h')
  assert_success
  assert_output ''
}

@test "a header without its guard, or that needs a header before it, is found" {
  preset clang
  local header=$BATS_TEST_TMPDIR/output_writer.h
  grep -v 'LISTDIR_OUTPUT_WRITER_H_' src/output_writer.h >"$header"
  run headers_alone "$header"
  assert_output --partial "$header does not compile alone and twice:"
  grep -v '#include <string_view>' src/output_writer.h >"$header"
  run headers_alone "$header"
  assert_output --partial "$header does not compile alone and twice:"
}

@test "clang-tidy finds nothing in the fuzz target" {
  preset fuzz
  run tidy build-fuzz fuzz/pattern_fuzzer.cpp
  assert_success
  assert_output ''
}
