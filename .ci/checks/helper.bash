# SPDX-License-Identifier: MIT
# Loaded by every check (`load helper`): the commands that README.md and
# CONTRIBUTING.md write are found and run here and nowhere else, so that
# the documents cannot drift from what the checks prove.
bats_load_library bats-support
bats_load_library bats-assert

cd "$BATS_TEST_DIRNAME/../.." || exit 1

# sources_state: what the build folders are made from, the commit and any
# change to it outside the checks themselves.
sources_state() {
  { git rev-parse HEAD && GIT_OPTIONAL_LOCKS=0 git diff HEAD --binary -- . ':(exclude).ci/checks'; } | sha256sum
}

# fresh_build_folders: a check gives a fresh clone's verdict in a built tree
# too. A build folder made from other sources keeps what a fresh clone would
# not have: cached compiler checks, try_compile results, files that the
# build makes no longer (a link map). So the build folders (build and
# build-*) are kept only where they were made from these very sources, and
# otherwise removed, once, under a lock, as checks run side by side.
fresh_build_folders() {
  local made_from state lock
  made_from=$(git rev-parse --git-path listdir-builds-made-from 2>/dev/null) || return 0
  state=$(sources_state)
  exec {lock}>"$made_from.lock"
  flock "$lock"
  if [ "$(cat "$made_from" 2>/dev/null)" != "$state" ]; then
    if compgen -G 'build*/' >/dev/null; then
      echo "# build folders made from other sources, removed: $(echo build*/)" >&3
      rm -rf build build-*/
    fi
    echo "$state" >"$made_from"
  fi
  exec {lock}>&-
}
fresh_build_folders

# needs_packages PACKAGE...: installs from Debian the ones not installed.
needs_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "installing ${missing[*]}"
  apt_update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq "${missing[@]}" >/dev/null
}

# apt_update [OPTION...]: apt-get update, which waits for the lock of apt's
# lists where another update holds it: apt waits for dpkg's lock when told
# to, never for that one, and checks update at once, as CI's lanes do.
apt_update() {
  local tries said
  for tries in $(seq 600); do
    said=$(apt-get update "$@" 2>&1) && { [ -z "$said" ] || printf '%s\n' "$said"; return 0; }
    grep -q '^E: Could not get lock /var/lib/apt/lists/lock' <<<"$said" || break
    sleep 1
  done
  printf '%s\n' "$said"
  return 1
}

# doc_line FILE TEXT: the one command of FILE that holds TEXT, as the
# document gives it, without its indent: a line, and the lines that it runs
# on into where it ends in && or ||, as a shell reads them.
doc_line() {
  local lines
  lines=$(awk -v text="$2" '{ sub(/^ */, ""); command = command (command == "" ? "" : " ") $0 }
    /(&&|\|\|)$/ { next }
    index(command, text) { print command }
    { command = "" }' "$1")
  if [ -z "$lines" ]; then
    echo "$1 has no line with '$2'"
    return 1
  elif [ "$(wc -l <<<"$lines")" != 1 ]; then
    printf '%s has more than one line with %s:\n%s\n' "$1" "'$2'" "$lines"
    return 1
  fi
  printf '%s\n' "$lines"
}

# doc_run FILE TEXT [SED-SCRIPT]: runs the line of FILE that holds TEXT as
# the document writes it, less `sudo` (the checks run as root), or as
# SED-SCRIPT turns it. Prints what it ran and all its output; fails when the
# command fails, and when CMake warns, which is never expected here.
doc_run() {
  local line log status=0
  line=$(doc_line "$1" "$2") || { echo "$line"; return 1; }
  line=${line//sudo /}
  [ -z "${3-}" ] || line=$(sed "$3" <<<"$line")
  log=$(mktemp)
  echo "\$ $line"
  eval "$line" >"$log" 2>&1 || status=$?
  cat "$log"
  if [ "$status" != 0 ]; then
    echo "failed with status $status: $line"
    rm -f "$log"
    return 1
  fi
  if ! clean_log "$log" >/dev/null; then
    echo "CMake warned: $line"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# same_bytes FILE SECOND-FILE: fails, naming them, unless both are there
# and hold the same bytes.
same_bytes() {
  local file
  for file in "$1" "$2"; do
    [ -f "$file" ] || { echo "no $file"; return 1; }
  done
  # cmp names the two, and the first byte in which they differ.
  cmp "$1" "$2" || return 1
}

# clean_log LOG: fails, printing LOG, where CMake warned in it, which is
# never expected here, or where there is no LOG to read.
clean_log() {
  [ -f "$1" ] || { echo "no log at $1"; return 1; }
  grep -q '^CMake [A-Za-z ]*Warning' "$1" || return 0
  echo "CMake warned in $1:"
  cat "$1"
  return 1
}

# preset NAME: configures and builds the preset NAME with CONTRIBUTING.md's
# line for it, or, where the build is there already, brings it up to date.
# The line's ctest, where it has one, is left to the checks of the suites.
preset() {
  doc_run CONTRIBUTING.md "cmake --preset $1 && cmake --build --preset $1" \
    "s/ && ctest --preset $1\$//"
}

# as_nobody COMMAND...: runs COMMAND as a user without root, whose home is
# a folder of the check's own, from that home: the checkout may be where
# that user cannot reach, as under /root.
as_nobody() {
  mkdir -p "$BATS_FILE_TMPDIR/nobody" && chown 65534:65534 "$BATS_FILE_TMPDIR/nobody"
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$BATS_FILE_TMPDIR/nobody" \
    sh -c 'cd "$HOME" && exec "$@"' - "$@"
}

# hold_system_lock: waits for the machine's lock, which every check that
# installs into system paths (/usr/local, the dpkg database) takes around
# those steps, so that no two such steps of checks run side by side meet;
# the builds before them run at once. Called in setup_file, it is held to
# the file's end; in a test, to the test's end, its teardown included.
# The lock is the file LISTDIR_SYSTEM_LOCK, by default listdir-system.lock
# in TMPDIR, for flock(1) too.
hold_system_lock() {
  local lock
  exec {lock}>>"$(system_lock_file)"
  flock "$lock"
}
system_lock_file() { echo "${LISTDIR_SYSTEM_LOCK:-${TMPDIR:-/tmp}/listdir-system.lock}"; }

# system_lock_held: fails, saying so, where nothing holds the machine's lock
# (a check that holds it, and asks, finds it held).
system_lock_held() {
  ! flock -n "$(system_lock_file)" true || { echo "the machine's lock is not held"; return 1; }
}

# The newest release of NEWS.md: its version and its date.
news_version() { awk -F'[ (]' '/^## /{ print $2; exit }' NEWS.md; }
news_date() { sed -n 's/^## [^ ]* (\(.*\))$/\1/p' NEWS.md | head -n 1; }

# libraries_needed BINARY: the libraries that BINARY names, on one line.
libraries_needed() { readelf -d "$1" | awk '/\(NEEDED\)/ { print $NF }' | xargs; }

# newest_glibc: the newest of the glibc symbol versions (GLIBC_2.17) that
# its input names, as versions compare: 2.3.4 before 2.10 before 2.17.
newest_glibc() { grep -o 'GLIBC_[0-9.]*[0-9]' | sed 's/GLIBC_//' | sort -V | tail -n 1; }

# needs_libc_alone BINARY: a dynamically linked PIE whose only library is
# the C library, hardened as hardening-check sees it (devscripts).
needs_libc_alone() {
  local needed
  needed=$(libraries_needed "$1")
  [ "$needed" = "[libc.so.6]" ] || { echo "$1 needs $needed, not libc.so.6 alone"; return 1; }
  hardening-check --nocfprotection "$1"
}

# doc_run_whole FILE LINE: runs LINE as doc_run does, where FILE writes it
# as a line of its own, which other lines may hold too.
doc_run_whole() {
  sed 's/^ *//' "$1" | grep -qxF -- "$2" || { echo "$1 has no line '$2'"; return 1; }
  doc_run <(printf '%s\n' "$2") "$2"
}

# lists_small_folder BINARY: BINARY lists a folder of one file of its own
# with the tool's lines, in any order, and exits 0.
lists_small_folder() {
  local dir
  dir=$(mktemp -d "$BATS_TEST_TMPDIR/small.XXXXXX")
  touch "$dir/a file"
  run "$1" "$dir"
  assert_success
  [ "$(sort <<<"$output")" = "$(printf '%s\\%s\n' "$dir" . "$dir" .. "$dir" 'a file' | sort)" ] ||
    fail "$1 lists $dir as: $output"
}

# says TEXT: the output of the last `run` holds TEXT, where CMake may have
# broken its lines at any space.
says() {
  [[ $(tr -s ' \n' '  ' <<<"$output") == *"$1"* ]] || fail "the output does not say '$1': $output"
}

# doc_packages FILE TEXT: runs the apt-get line of FILE that holds TEXT,
# waiting for dpkg, and for apt's lists, where another holds them. npm is
# left out where another Node.js brings its own, as Debian's then cannot be
# installed beside it.
doc_packages() {
  local wait='s/apt-get update/apt_update/g; s/apt-get install /apt-get -o DPkg::Lock::Timeout=600 install /g'
  if command -v npm >/dev/null; then
    doc_run "$1" "$2" "$wait; s/ npm / /"
  else
    doc_run "$1" "$2" "$wait"
  fi
}

# warnings_are_errors BUILD: every compile command of BUILD for a source of
# this project (GoogleTest's are not) takes -Werror, which no later flag
# undoes, and the command of the tool's main.cpp, given a file that warns
# instead, fails on each of its warnings: one of -Wall's, one of -Wextra's
# and one of -Wpedantic's; and it compiles ISO C++, not GNU's dialect,
# whose keyword typeof is an ISO name there (code that builds only with GNU
# extensions would not build with MSVC).
warnings_are_errors() {
  local commands lacking main source log
  commands=$(sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$1/compile_commands.json" |
    grep -F " -c $PWD/")
  [ -n "$commands" ] || { echo "$1 has no compile command"; return 1; }
  lacking=$(grep -vE ' -Werror( |$)' <<<"$commands"; grep -E ' -Wno-error( |=|$)' <<<"$commands")
  [ -z "$lacking" ] || { printf '%s compiles without -Werror:\n%s\n' "$1" "$lacking"; return 1; }
  main=$(grep -m 1 ' -c [^ ]*/src/main\.cpp$' <<<"$commands") ||
    { echo "$1 does not compile src/main.cpp"; return 1; }
  source=$(mktemp --suffix=.cpp)
  printf '%s\n' 'int typeof = 0;' \
    'struct Empty { int zero[0]; };' 'static int two(int unused_parameter) { return 2; }' \
    'int main() { int unused_variable = 0; return two(0) - 2; }' >"$source"
  main=$(sed "s| -o [^ ]* | -o /dev/null |; s| -c [^ ]*\$| -c $source|" <<<"$main")
  log=$(cd "$1" && eval "$main" 2>&1)
  rm -f "$source"
  ! grep -q 'typeof' <<<"$log" ||
    { printf '%s compiles in a GNU dialect of C++:\n%s\n' "$1" "$log"; return 1; }
  local warning
  for warning in unused_variable unused_parameter zero; do
    grep -q "$warning.*Werror" <<<"$log" ||
      { printf '%s: a warning is no error (%s):\n%s\n' "$1" "$warning" "$log"; return 1; }
  done
}
