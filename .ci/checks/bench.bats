#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: CONTRIBUTING.md's `bench/run --quick` runs from a fresh clone and
# prints its whole table, a Markdown one with its rule under its header,
# and nothing else on its standard output:
# every row for every lister, each figure in its
# row's unit with its ratio to the floor's, which is the figure over the
# floor's figure, to their rounding; wall times in milliseconds (between a
# microsecond and a minute, as a time in seconds or microseconds would
# not be), peak RSS in KiB; and it says that CI guards the counts, not
# time. Whether a figure is good is for the speed check's counts: no wall
# time is held to a bound here. The listdir and musl listdir measured are
# the default and musl presets' own, byte for byte, and its readdir(3)
# listdir calls readdir. Any other argument gets
# the usage line; a missing tool is installed with apt-get, asking nothing,
# and a refused install stops the run; without libfuse3 it asks for it,
# and a refusal is told as a run without FUSE rows. The FUSE fixture
# refuses a count file that it cannot open, and says so where it cannot
# write its counts. The floor's build is a Release one unless told
# otherwise. Its directories are made afresh, and each lister lists every
# entry of each before any is measured: a folder that does not list whole
# stops the run, naming the lister. The rounds' median is the
# middle time, or the mean of the two middle ones, in the order of their
# numbers. Where /dev/fuse cannot be opened, it says so alone and prints
# no FUSE row. A FUSE fixture slow to mount is waited for, and the wall rows
# that hyperfine measures give its medians. The reading of the
# figures finds, in made-up rows, a figure without its unit, and a ratio
# above or below the figure over the floor's; and in a made-up table, a row
# that is missing or short of a figure.
# Needs: root, /dev/fuse (the FUSE rows), ptrace; hyperfine ninja-build valgrind gcc
# time pkg-config libfuse3-dev fuse3 strace, npm openssl (zig).
# Takes: about 5 minutes.
# Run alone: bats .ci/checks/bench.bats

bats_require_minimum_version 1.5.0

setup_file() {
  load helper
  needs_packages hyperfine ninja-build valgrind gcc time pkg-config libfuse3-dev fuse3 strace \
    openssl
  # zig comes from the npm registry: Debian's npm, unless another Node.js
  # brings its own.
  command -v npm >/dev/null || needs_packages npm
}

setup() { load helper; }

teardown_file() {
  [ ! -f "$BATS_FILE_TMPDIR/tmpfs" ] || rm -rf "$(cat "$BATS_FILE_TMPDIR/tmpfs")"
}

# wrong_figures: reads rows of the table and prints each figure that is not
# in its row's unit with its ratio, or whose ratio is not the figure over the
# floor's (column 6), to their rounding.
wrong_figures() {
  awk -F' [|] ' '
    # bounds NUMBER: sets low and high to what NUMBER, as printed, stands for.
    function bounds(number,   decimals) {
      decimals = index(number, ".") ? length(number) - index(number, ".") : 0
      half = 0.5 / 10 ^ decimals
      low = number - half; high = number + half
    }
    {
      label = substr($1, 3)
      unit = label ~ /wall/ ? "ms" : label ~ /RSS/ ? "KiB" : ""
      floor = $7; sub(/ .*/, "", floor)
      for (i = 2; i <= 8; i++) {
        cell = $i; sub(/ [|]$/, "", cell)
        pattern = "^[0-9]+(\\.[0-9]+)?" (unit ? " " unit : "") " \\([0-9]+\\.[0-9][0-9] x\\)$"
        if (cell !~ pattern) { print label ", column " i - 1 ": \"" cell "\" is not a figure in " (unit ? unit : "no unit") " with its ratio"; continue }
        figure = cell; sub(/ .*/, "", figure)
        ratio = cell; sub(/.*\(/, "", ratio); sub(/ x\)$/, "", ratio)
        bounds(floor); floor_low = low; floor_high = high
        bounds(figure)
        if (floor_low <= 0 || ratio + 0 < low / floor_high - 0.005 ||
            ratio + 0 > high / floor_low + 0.005)
          print label ", column " i - 1 ": " ratio " x is not " figure " over the floor'"'"'s " floor
        if (unit == "ms" && (figure + 0 < 0.001 || figure + 0 > 60000))
          print label ", column " i - 1 ": " figure " ms is no wall time in milliseconds"
      }
    }'
}

# The output of CONTRIBUTING's quick run, once a run of this file: its
# standard output, kept apart in quick.out to be read alone, then the rest.
# Its directories are made afresh, in folders of this run's own, so that
# none that an earlier run left hides one that the run no longer makes.
quick_run() {
  local log=$BATS_FILE_TMPDIR/quick tmpfs
  if [ ! -f "$log.log" ]; then
    tmpfs=$(mktemp -d /dev/shm/listdir-bench-check.XXXXXX)
    echo "$tmpfs" >"$BATS_FILE_TMPDIR/tmpfs"
    # As from a terminal: with no descriptor open but the three standard
    # ones, where bats holds its own on 3.
    LISTDIR_BENCH_DIR=$BATS_FILE_TMPDIR/directories LISTDIR_BENCH_TMPFS=$tmpfs \
      doc_run CONTRIBUTING.md 'sudo bench/run --quick' "s|\$| >'$log.out'|" >"$log.part" 2>&1 3>&-
    echo "status $?" >>"$log.part"
    mv "$log.part" "$log.log"
  fi
  cat "$log.out" "$log.log"
}

# The rows of the quick run's table, less its header and rule.
table() { quick_run | grep '^| ' | tail -n +2; }

# The table's rows, each with a figure for each of its seven columns.
table_rows=("start-up: wall, 10 entries" "start-up: instructions, 10 entries"
  "wall, 10,000 entries" "wall, 100,000 entries, ext4" "wall, 100,000 entries, ext4, into a pipe"
  "wall, 100,000 entries, tmpfs" "wall, 100,000 entries, tmpfs, into a pipe"
  "FUSE, 10 entries, 1 ms a request: wall" "FUSE, 10 entries, 1 ms a request: requests of every kind"
  "FUSE, 10,000 entries, 1 ms a request: wall"
  "FUSE, 10,000 entries, 1 ms a request: READDIR requests" "FUSE, 100,000 entries: wall"
  "FUSE, 100,000 entries: READDIR requests" "per entry: instructions"
  "per entry: instructions, 48-byte names" "peak RSS, 10 entries" "peak RSS, 100,000 entries")

# missing_rows: each of those rows that the table on standard input lacks,
# or holds with another number of figures.
missing_rows() {
  local table row
  table=$(cat)
  for row in "${table_rows[@]}"; do
    awk -F' [|] ' -v row="$row" '$1 == "| " row && NF == 8 { found = 1 } END { exit !found }' \
      <<<"$table" || echo "no row, of 7 figures, for: $row"
  done
}

@test "the quick run ends well and says that CI guards the counts" {
  run quick_run
  assert_line "status 0"
  assert_line "bench: CI guards the instruction and system call counts (.ci/checks/speed.bats), not the wall times"
  # Where its directories are, which it keeps for the next run.
  assert_line --regexp '^bench: directories are in /.+ and /.+$'
  # Here, with /dev/fuse and libfuse3, no FUSE row is said to be missing.
  refute_line --regexp '^bench: no (FUSE rows|libfuse3)'
}

@test "its standard output is the table alone, its header, its rule and its rows" {
  quick_run >/dev/null
  run grep -c '^| figure |' "$BATS_FILE_TMPDIR/quick.out"
  assert_output 1
  run grep -vE '^[|]( |---[|])' "$BATS_FILE_TMPDIR/quick.out"
  assert_output ""
}

@test "the FUSE fixture refuses a count file that it cannot open, and mounts nothing" {
  quick_run >/dev/null  # which builds the fixture
  mkdir "$BATS_TEST_TMPDIR/mount"
  run timeout 20 build-floor/fuse_fixture "$BATS_TEST_TMPDIR/mount" 10 \
    --count-file "$BATS_TEST_TMPDIR/no-such-folder/requests"
  assert_failure 1
  assert_output "$BATS_TEST_TMPDIR/no-such-folder/requests: No such file or directory"
}

@test "the FUSE fixture says so where its counts cannot be written" {
  quick_run >/dev/null  # which builds the fixture
  local mount=$BATS_TEST_TMPDIR/mount said=$BATS_TEST_TMPDIR/said pid tries listed=yes
  mkdir "$mount"
  build-floor/fuse_fixture "$mount" 10 --count-file /dev/full >"$said" 2>&1 &
  pid=$!
  for tries in $(seq 100); do grep -qx ready "$said" && break; sleep 0.1; done
  timeout 20 ls "$mount" >/dev/null || listed=no
  kill "$pid"
  wait "$pid" || true
  [ "$listed" = yes ] || fail "the fixture's folder could not be listed: $(cat "$said")"
  run cat "$said"
  assert_line --regexp '^fuse_fixture: count file: (Invalid argument|No space left on device)$'
}

@test "the quick run's table has every row, a figure for each lister in each" {
  local header
  run quick_run
  header=$(grep '^| figure |' <<<"$output")
  [ "$header" = "| figure | listdir | listdir, musl static | listdir, readdir(3) | ls -f | find -maxdepth 1 | floor | floor, musl static |" ] ||
    fail "the table's header is: $header"
  # Markdown's rule under the header, a cell for each column, or no table.
  [ "$(grep -A 1 '^| figure |' <<<"$output" | tail -n 1)" = "|---|---|---|---|---|---|---|---|" ] ||
    fail "no rule of eight cells under the table's header"
  run missing_rows < <(table)
  assert_success
  assert_output ""
}

@test "a row that is missing, or short of a figure, is found" {
  local row table=""
  for row in "${table_rows[@]}"; do
    case $row in
      "wall, 10,000 entries") ;;
      "peak RSS, 10 entries") table+="| $row | 1 | 1 | 1 | 1 | 1 | 1 |"$'\n' ;;
      *) table+="| $row | 1 | 1 | 1 | 1 | 1 | 1 | 1 |"$'\n' ;;
    esac
  done
  run missing_rows <<<"$table"
  assert_success
  assert_output "no row, of 7 figures, for: wall, 10,000 entries
no row, of 7 figures, for: peak RSS, 10 entries"
}

@test "each figure has its row's unit, and its ratio is the figure over the floor's" {
  run wrong_figures < <(table)
  assert_success
  assert_output ""
}

@test "a figure without its unit, or with a ratio that is not over the floor's, is found" {
  local label cell floor expected
  while IFS=';' read -r label cell floor expected; do
    run wrong_figures <<<"| $label | $cell | $cell | $cell | $cell | $cell | $floor | $cell |"
    assert_success
    if [ -z "$expected" ]; then
      assert_output ""
    else
      assert_output --partial "$expected"
    fi
  done <<'EOF'
wall, 10 entries;2.00 ms (2.00 x);1.00 ms (1.00 x);
start-up: instructions, 10 entries;200 (2.00 x);100 (1.00 x);
wall, 10 entries;2.00 ms (1.50 x);1.00 ms (1.00 x);column 1: 1.50 x is not 2.00 over the floor's 1.00
wall, 10 entries;2.00 ms (2.50 x);1.00 ms (1.00 x);column 1: 2.50 x is not 2.00 over the floor's 1.00
wall, 10 entries;2.00 (2.00 x);1.00 ms (1.00 x);column 1: "2.00 (2.00 x)" is not a figure in ms
peak RSS, 10 entries;2048 (2.00 x);1024 KiB (1.00 x);column 1: "2048 (2.00 x)" is not a figure in KiB
wall, 10 entries;0.0004 ms (1.00 x);0.0004 ms (1.00 x);column 1: 0.0004 ms is no wall time
EOF
}

@test "the floor's build, configured without a build type, is a Release one, and keeps one given" {
  local given
  for given in "" Debug; do
    cmake -S bench -B "$BATS_TEST_TMPDIR/floor" -G Ninja ${given:+-DCMAKE_BUILD_TYPE=$given} \
      >/dev/null
    run sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$BATS_TEST_TMPDIR/floor/CMakeCache.txt"
    assert_output "${given:-Release}"
    rm -rf "$BATS_TEST_TMPDIR/floor"
  done
}

@test "the median of the rounds' times is the middle one, or the mean of the two in the middle, in the order of their numbers" {
  local times median
  while IFS=: read -r times median; do
    run awk -f bench/median.awk <<<"$times"
    assert_success
    assert_output "$median" || fail "the median of $times"
  done <<'EOF'
7:7
1 2:1.5
9 1 2:2
10 3 2 1:2.5
2 0.5 1.25 30 0.75 1:1.125
9.5 10.5 0.95:9.5
0.0009 1.2e-05 0.00011:0.00011
EOF
}

@test "the benchmark's listdir and musl listdir are the default and musl presets' own, byte for byte, and its readdir(3) one reads through readdir" {
  run quick_run
  assert_line "status 0"
  cmake --preset default >/dev/null && cmake --build build --target listdir >/dev/null
  cmake --preset musl >/dev/null && cmake --build build-musl --target listdir >/dev/null
  cmp build/listdir build-bench/listdir || fail "the benchmark's listdir is not the default preset's"
  cmp build-musl/listdir build-bench-musl/listdir || fail "the benchmark's musl listdir is not the musl preset's"
  # The readdir preset's build is 32-bit: the benchmark's is the host's own,
  # which must call readdir, and not read as the default build does.
  nm -D build-bench-readdir/listdir | grep -qE ' U readdir(64)?@' ||
    fail "the benchmark's readdir(3) listdir does not call readdir"
}

@test "any other argument gets the usage line on standard error and status 2, before any work" {
  run bash -c 'bench/run --fast 2>&1 >/dev/null'
  assert_equal "$status" 2
  assert_output "usage: bench/run [--quick]"
  run bash -c 'bench/run --fast 2>/dev/null'
  assert_output ""
}

@test "a tool that is missing is installed with apt-get, asking nothing, and a refused install stops the run" {
  # A PATH of every command but one, and an apt-get that notes its
  # arguments, and refuses each install, saying so, and says that it
  # updated: all that apt-get says goes to standard error, not the table's.
  # The links are the commands themselves: nothing is written through one.
  # Another check may install into /usr/local, or remove from it, as find
  # reads it, and find then fails on the file that went, which this run
  # needs none of.
  local path=$BATS_TEST_TMPDIR/path fake=$BATS_TEST_TMPDIR/fake tool package
  mkdir -p "$path" "$fake"
  find /usr/local/bin /usr/local/sbin /usr/bin /usr/sbin /bin /sbin -maxdepth 1 \
    \( -type f -o -type l \) -perm -u+x -exec ln -sf {} "$path/" \; 2>/dev/null || true
  rm "$path/apt-get"
  printf '#!/bin/sh\necho "$*" >>"%s/apt-get.log"\n[ "$1" = update ] && echo "apt-get: updated" && exit 0\necho "apt-get: $* refused"\nexit 1\n' \
    "$BATS_TEST_TMPDIR" >"$fake/apt-get"
  chmod +x "$fake/apt-get"
  while read -r tool package; do
    mv "$path/$tool" "$BATS_TEST_TMPDIR/hidden"
    rm -f "$BATS_TEST_TMPDIR/apt-get.log"
    run env PATH="$fake:$path" bash -c 'bench/run --quick 2>&1 >/dev/null 3>&-'
    mv "$BATS_TEST_TMPDIR/hidden" "$path/$tool"
    assert_failure
    assert_output "$(printf '%s\n' "bench: $tool is missing; installing Debian's $package" \
      "apt-get: install -y $package refused" "apt-get: updated" "apt-get: install -y $package refused")"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/apt-get.log")" \
      "$(printf '%s\n' "install -y $package" update "install -y $package")"
  done < <(sed -nE 's/^need ([^ /]+) ([^ ]+)$/\1 \2/p' bench/run)
  [ "$(sed -nE 's/^need ([^ /]+) ([^ ]+)$/\1 \2/p' bench/run | wc -l)" -ge 9 ] ||
    fail "bench/run needs fewer than the 9 tools it did"
}

@test "without libfuse3, it asks apt-get for it, and where that is refused, says that no FUSE row follows" {
  # pkg-config finds no fuse3 in an empty folder, and the fake apt-get
  # refuses; the run then stops at a folder for its directories that
  # cannot be made, before it measures anything.
  local fake=$BATS_TEST_TMPDIR/fake
  mkdir -p "$fake" "$BATS_TEST_TMPDIR/no-libraries"
  printf '#!/bin/sh\n[ "$1" = update ] && exit 0\necho "apt-get: $* refused"\nexit 1\n' >"$fake/apt-get"
  chmod +x "$fake/apt-get"
  run env PATH="$fake:$PATH" PKG_CONFIG_LIBDIR="$BATS_TEST_TMPDIR/no-libraries" \
    LISTDIR_BENCH_DIR=/proc/listdir-bench bash -c 'bench/run --quick 2>&1 >/dev/null | head -n 3'
  assert_output "bench: libfuse3 is missing; installing Debian's libfuse3-dev and fuse3
apt-get: install -y libfuse3-dev fuse3 refused
bench: no libfuse3, so no FUSE rows"
}

@test "a folder that does not list whole stops the run before it measures, naming the lister" {
  # The quick run's folders on disk, and one in memory that is there, so
  # that the run keeps it, but empty.
  quick_run >/dev/null
  mkdir -p "$BATS_TEST_TMPDIR/memory/100000"
  run --separate-stderr env LISTDIR_BENCH_DIR="$BATS_FILE_TMPDIR/directories" \
    LISTDIR_BENCH_TMPFS="$BATS_TEST_TMPDIR/memory" bench/run --quick
  assert_failure 1
  assert_output ''
  [ "${stderr_lines[-1]}" = "bench: build-bench/listdir $BATS_TEST_TMPDIR/memory/100000 printed 2 lines, fewer than the 100000 entries" ] ||
    fail "its last line is otherwise: $stderr"
}

@test "a FUSE fixture slow to mount is waited for, and the rows that hyperfine times give its medians" {
  # Each mount(2) takes half a second, so that no fixture is ready at the
  # run's first look. hyperfine is made up: it gives each lister's median
  # as its place in the line, in seconds, and other times to every other
  # figure of its CSV.
  local fake=$BATS_TEST_TMPDIR/fake row label count
  mkdir -p "$fake"
  cat >"$fake/hyperfine" <<'SCRIPT'
#!/bin/sh
while [ "$1" != --export-csv ]; do shift; done
csv=$2
shift 2
echo command,mean,stddev,median,user,system,min,max >"$csv"
n=0
for command; do n=$((n + 1)); echo "$command,0.09,0.08,0.00$n,0.07,0.06,0.05,0.1" >>"$csv"; done
SCRIPT
  chmod +x "$fake/hyperfine"
  quick_run >/dev/null
  run --separate-stderr env PATH="$fake:$PATH" LISTDIR_BENCH_DIR="$BATS_FILE_TMPDIR/directories" \
    LISTDIR_BENCH_TMPFS="$(cat "$BATS_FILE_TMPDIR/tmpfs")" \
    strace -f --seccomp-bpf -o /dev/null -e trace=mount -e inject=mount:delay_enter=500000 \
    bench/run --quick
  assert_success
  [[ $stderr != *"bench: no FUSE rows"* ]] || fail "a fixture slow to mount was not waited for: $stderr"
  assert_line --regexp '^\| FUSE, 10 entries, 1 ms a request: wall \|'
  for label in "start-up: wall, 10 entries" "wall, 10,000 entries"; do
    row=$(grep -F "| $label |" <<<"$output")
    count=$(grep -o ' ms ' <<<"$row" | wc -l)
    [ "$count" -ge 3 ] || fail "the row '$label' has $count figures: $row"
    assert_equal "$(grep -o '[0-9.]* ms ' <<<"$row" | xargs)" "$(seq -f '%.2f ms' "$count" | xargs)"
  done
}

@test "where /dev/fuse cannot be opened, the run says so alone, and prints no FUSE row" {
  # In a mount namespace of its own, /dev/fuse on a mount without devices,
  # which no one can open.
  quick_run >/dev/null
  run --separate-stderr env LISTDIR_BENCH_DIR="$BATS_FILE_TMPDIR/directories" \
    LISTDIR_BENCH_TMPFS="$(cat "$BATS_FILE_TMPDIR/tmpfs")" unshare -m sh -c \
    'mount --make-rprivate / && mount --bind /dev/fuse /dev/fuse &&
      mount -o remount,bind,nodev /dev/fuse && exec bench/run --quick'
  assert_success
  refute_line --partial FUSE
  [[ $stderr == *"bench: no FUSE rows: /dev/fuse is missing or cannot be opened"* ]] ||
    fail "the run does not say why it has no FUSE rows: $stderr"
  [[ $stderr != *"/dev/fuse: "* ]] || fail "the shell's own error shows: $stderr"
}
