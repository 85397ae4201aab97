#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the checks' own helper and the Windows README's checker cannot
# pass what they should fail. doc_run fails on a failing command, on a CMake
# warning of any form, on a line that the document lacks or holds twice,
# and runs the line as the document writes it, with the lines that it runs
# on into; clean_log fails on such a warning, showing the log, and on a
# missing log; same_bytes fails, naming them, on two files that differ
# or one that is missing; newest_glibc takes the newest glibc version named as versions
# compare; apt_update waits for the lock of apt's lists that another update
# holds, and fails at once on any other error; needs_libc_alone fails on a
# binary that needs more than the C library or is not hardened;
# warnings_are_errors fails on a build whose compiles take no -Werror, or
# undo it, or lack one of -Wall, -Wextra and -Wpedantic, or compiles in
# GNU's dialect; .ci/check-windows-readme fails
# on a README of fewer than five examples, and runs again, three times in
# all, an example that wine could not start; build folders are kept only where
# made from the sources at hand; preset runs CONTRIBUTING's configure and
# build of a preset, not its ctest; needs_packages installs what is missing,
# and runs apt-get for nothing else; hold_system_lock waits for the
# machine's lock and holds it, as system_lock_held finds.
# Needs: g++ devscripts (hardening-check), git. Takes: some 5 seconds.
# Run alone: bats .ci/checks/helper.bats

setup_file() {
  load helper
  needs_packages g++ devscripts
}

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

@test "doc_run fails where CMake warns, in each of its warnings' forms" {
  local warning
  for warning in 'CMake Warning (dev) at CMakeLists.txt:1' 'CMake Warning at CMakeLists.txt:2 (message)' \
    'CMake Deprecation Warning at CMakeLists.txt:3 (cmake_minimum_required)' 'CMake Warning:'; do
    run doc_run_whole <(printf '%s\n' "echo '$warning'") "echo '$warning'"
    assert_failure
    assert_output --partial 'CMake warned'
  done
}

@test "clean_log fails where CMake warned, showing the whole log, and where the log is missing" {
  local log=$BATS_TEST_TMPDIR/build.log
  printf '%s\n' '-- Configuring done' 'CMake Warning at CMakeLists.txt:2 (message):' '  made up' >"$log"
  run clean_log "$log"
  assert_failure
  assert_output "CMake warned in $log:"$'\n'"$(cat "$log")"
  printf '%s\n' '-- Configuring done' '-- Generating done' >"$log"
  run clean_log "$log"
  assert_success
  assert_output ''
  run clean_log "$BATS_TEST_TMPDIR/no-such.log"
  assert_failure
  assert_output "no log at $BATS_TEST_TMPDIR/no-such.log"
}

@test "same_bytes passes two files of the same bytes, and fails, naming them, where they differ or one is missing" {
  local one=$BATS_TEST_TMPDIR/one two=$BATS_TEST_TMPDIR/two
  printf 'same\n' >"$one" && printf 'same\n' >"$two"
  run same_bytes "$one" "$two"
  assert_success
  printf 'sAme\n' >"$two"
  run same_bytes "$one" "$two"
  assert_failure
  assert_output "$one $two differ: byte 2, line 1"
  run same_bytes "$one" "$BATS_TEST_TMPDIR/three"
  assert_failure
  assert_output "no $BATS_TEST_TMPDIR/three"
  run same_bytes "$BATS_TEST_TMPDIR/three" "$one"
  assert_failure
  assert_output "no $BATS_TEST_TMPDIR/three"
}

@test "doc_run fails where the document lacks the line or holds it twice, running nothing" {
  run doc_run "$doc" 'no such line'
  assert_failure
  assert_output "$doc has no line with 'no such line'"
  run doc_run "$doc" 'echo twice'
  assert_failure
  assert_output "$doc has more than one line with 'echo twice':"$'\n'"echo twice"$'\n'"echo twice"
}

@test "doc_run's rewrite applies to the line before it runs" {
  run doc_run "$doc" 'as written' 's/as written/rewritten/'
  assert_success
  assert_line 'rewritten'
}

# compiled NAME SOURCE FLAG...: SOURCE compiled by g++ with FLAGs into
# a binary NAME of the test's own, whose path it prints.
compiled() {
  printf '%s\n' "$2" >"$BATS_TEST_TMPDIR/$1.cpp"
  g++ -O2 "${@:3}" "$BATS_TEST_TMPDIR/$1.cpp" -o "$BATS_TEST_TMPDIR/$1" && echo "$BATS_TEST_TMPDIR/$1"
}

@test "needs_libc_alone passes a hardened PIE of libc alone, and fails more libraries or no hardening" {
  local hardened=(-fPIE -pie -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,-z,relro,-z,now)
  local puts='#include <cstdio>
#include <cstring>
int main(int, char** argv) { char name[4096]; return std::puts(std::strcpy(name, argv[0])) < 0; }'
  run needs_libc_alone "$(compiled alone "$puts" "${hardened[@]}")"
  assert_success
  run needs_libc_alone "$(compiled more '#include <string>
int main(int argc, char** argv) { return std::string(argv[argc - 1]).size() == 3; }' "${hardened[@]}")"
  assert_failure
  assert_output --regexp 'needs .*libstdc\+\+\.so\.6.*, not libc\.so\.6 alone'
  run needs_libc_alone "$(compiled unhardened "$puts" -no-pie -fno-stack-protector)"
  assert_failure
  assert_output --partial 'Position Independent Executable: no'
}

# build_with COMMAND: a build folder of the test's own whose one compile
# command is COMMAND, for src/main.cpp.
build_with() {
  local build=$BATS_TEST_TMPDIR/build-$RANDOM
  mkdir -p "$build"
  printf '[\n{\n  "directory": "%s",\n  "command": "%s",\n  "file": "%s"\n}\n]\n' \
    "$build" "$1" "$PWD/src/main.cpp" >"$build/compile_commands.json"
  echo "$build"
}

@test "newest_glibc takes the newest of the glibc versions named, as versions compare" {
  local names newest
  while IFS=: read -r names newest; do
    run newest_glibc <<<"$names"
    assert_output "$newest"
  done <<'EOF'
libc.so.6(GLIBC_2.17)(64bit):2.17
GLIBC_2.3.4 GLIBC_2.17 GLIBC_2.2.5:2.17
(GLIBC_2.9) (GLIBC_2.10):2.10
GLIBC_2.28, GLIBC_2.3.:2.28
no version named:
EOF
}

@test "warnings_are_errors passes -Werror with every warning in ISO C++, and fails without it, undone, with a warning less or in GNU's dialect" {
  local compile="g++ -Isrc -std=c++17 -o main.o -c $PWD/src/main.cpp" warnings flag
  warnings="-Wall -Wextra -Wpedantic"
  run warnings_are_errors "$(build_with "${compile/ -o/ $warnings -Werror -o}")"
  assert_success
  run warnings_are_errors "$(build_with "${compile/ -o/ $warnings -o}")"
  assert_failure
  assert_output --partial 'compiles without -Werror'
  run warnings_are_errors "$(build_with "${compile/ -o/ $warnings -Werror -Wno-error -o}")"
  assert_failure
  assert_output --partial 'compiles without -Werror'
  for flag in $warnings; do
    run warnings_are_errors "$(build_with "${compile/ -o/ ${warnings/$flag/} -Werror -o}")"
    assert_failure
    assert_output --partial 'a warning is no error'
  done
  run warnings_are_errors "$(build_with "${compile/-std=c++17 -o/-std=gnu++17 $warnings -Werror -o}")"
  assert_failure
  assert_output --partial 'compiles in a GNU dialect of C++'
}

# windows_readme COUNT: a Windows README of COUNT examples, each a prompt
# line whose command prints nothing.
windows_readme() {
  local readme=$BATS_TEST_TMPDIR/README-$1.txt
  for _ in $(seq "$1"); do
    printf '    C:\\Users\\Public> listdir empty\r\n\r\n'
  done >"$readme"
  echo "$readme"
}

# check_readme EXAMPLES WINE: the checker run over a README of EXAMPLES
# examples, with WINE.
check_readme() {
  touch "$BATS_TEST_TMPDIR/listdir.exe"
  run .ci/check-windows-readme "$(windows_readme "$1")" "$BATS_TEST_TMPDIR/listdir.exe" "$2"
}

@test "the Windows README's checker fails a README of fewer than five examples" {
  # A wine that runs nothing, and so prints what each example expects.
  printf '#!/bin/sh\nexit 0\n' >"$BATS_TEST_TMPDIR/wine" && chmod +x "$BATS_TEST_TMPDIR/wine"
  check_readme 5 "$BATS_TEST_TMPDIR/wine"
  assert_success
  assert_output --partial 'the 5 examples of README-5.txt'
  check_readme 4 "$BATS_TEST_TMPDIR/wine"
  assert_failure
  assert_output --partial 'only 4 examples found'
}

@test "the Windows README's checker runs again an example that wine could not start, three times in all" {
  # A wine that cannot start the example's program the first two times, or
  # three, and then runs nothing, and so prints what each example expects.
  local fails
  for fails in 2 3; do
    cat >"$BATS_TEST_TMPDIR/wine-$fails" <<EOF
#!/bin/sh
case "\$*" in *.bat) ;; *) exit 0 ;; esac
[ "\$(cat '$BATS_TEST_TMPDIR/tries-$fails' 2>/dev/null | wc -l)" -ge $fails ] && exit 0
echo x >>'$BATS_TEST_TMPDIR/tries-$fails'
printf 'Application could not be started.\nShellExecuteEx failed: Internal error.\r\n'
EOF
    chmod +x "$BATS_TEST_TMPDIR/wine-$fails"
  done
  check_readme 5 "$BATS_TEST_TMPDIR/wine-2"
  assert_success
  assert_output --partial 'the 5 examples of README-5.txt'
  check_readme 5 "$BATS_TEST_TMPDIR/wine-3"
  assert_failure
  assert_output --partial 'the example of "listdir empty" prints otherwise:'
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

@test "doc_run runs a command that runs on past its line's && as one" {
  run doc_run "$doc" 'continued, never'
  assert_failure
  assert_output --partial 'failed with status 1: false && echo "continued, never"'
}

@test "preset runs CONTRIBUTING's configure and build of the preset, and leaves its ctest out" {
  local bin=$BATS_TEST_TMPDIR/bin calls=$BATS_TEST_TMPDIR/calls tool
  mkdir -p "$bin"
  for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$bin/$tool"
    chmod +x "$bin/$tool"
  done
  PATH=$bin:$PATH run preset default
  assert_success
  run cat "$calls"
  assert_output "cmake --preset default"$'\n'"cmake --build --preset default"
}

@test "needs_packages installs the missing packages alone, and nothing where none is missing" {
  local bin=$BATS_TEST_TMPDIR/bin calls=$BATS_TEST_TMPDIR/apt-get.calls
  mkdir -p "$bin"
  printf '#!/bin/sh\necho "$*" >>"%s"\n' "$calls" >"$bin/apt-get"
  chmod +x "$bin/apt-get"
  PATH=$bin:$PATH needs_packages bash coreutils
  [ ! -e "$calls" ] || fail "with nothing missing, needs_packages ran apt-get $(cat "$calls")"
  PATH=$bin:$PATH needs_packages bash listdir-no-such-package
  run cat "$calls"
  assert_line --index 0 'update -qq'
  assert_line --index 1 --regexp ' install -y -qq listdir-no-such-package$'
}

@test "hold_system_lock waits for the machine's lock, then holds it to the test's end, as system_lock_held finds" {
  local lock=$BATS_TEST_TMPDIR/system.lock
  ! LISTDIR_SYSTEM_LOCK=$lock system_lock_held || fail "system_lock_held finds a lock no one holds"
  touch "$BATS_TEST_TMPDIR/holding"
  # Another check holds the lock for a while, and notes its end.
  flock "$lock" sh -c 'rm "$1"; sleep 2; touch "$2"' - "$BATS_TEST_TMPDIR/holding" \
    "$BATS_TEST_TMPDIR/done" &
  while [ -e "$BATS_TEST_TMPDIR/holding" ]; do sleep 0.1; done
  LISTDIR_SYSTEM_LOCK=$lock hold_system_lock
  [ -e "$BATS_TEST_TMPDIR/done" ] || fail "hold_system_lock did not wait for the other holder"
  run flock -n "$lock" true
  assert_failure
  LISTDIR_SYSTEM_LOCK=$lock system_lock_held
}

@test "apt_update waits for the lists' lock that another update holds, and fails on any other error" {
  # A made-up apt-get, whose first two updates find the lock held.
  local fake=$BATS_TEST_TMPDIR/fake
  mkdir -p "$fake"
  printf '#!/bin/sh\necho "$*" >>%q\n[ "$(wc -l <%q)" -gt 2 ] && echo updated && exit 0\necho "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"\nexit 100\n' \
    "$BATS_TEST_TMPDIR/calls" "$BATS_TEST_TMPDIR/calls" >"$fake/apt-get"
  chmod +x "$fake/apt-get"
  PATH="$fake:$PATH" run apt_update -qq
  assert_success
  assert_output updated
  assert_equal "$(cat "$BATS_TEST_TMPDIR/calls")" "$(printf 'update -qq\n%.0s' 1 2 3)"
  # Another error ends it at once, with what apt said.
  printf '#!/bin/sh\necho "$*" >>%q\necho "E: Failed to fetch"\nexit 100\n' "$BATS_TEST_TMPDIR/other" \
    >"$fake/apt-get"
  PATH="$fake:$PATH" run apt_update
  assert_failure
  assert_output "E: Failed to fetch"
  assert_equal "$(wc -l <"$BATS_TEST_TMPDIR/other")" 1
}
