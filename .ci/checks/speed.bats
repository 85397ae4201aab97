#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: a listing costs no more than the thresholds below, in counts that
# do not move from run to run; it reads no clock. For the default build and
# the static PIE over musl (the presets default and musl), each against
# bench/floor.c built by the same compiler with the same flags (the presets
# floor and floor-musl of bench/CMakePresets.json):
# - user-space instructions per entry under callgrind, from listings of 10
#   and of 100,000 entries as bench/run computes them (bench/counts.bash),
#   at 11-byte and at 48-byte names, and at start-up, listing 10 entries,
#   each as a ratio to the floor's;
# - the system calls of a listing of 100,000 entries, by kind: getdents64,
#   each asking for 32 KiB, as readdir(3) does, one for each 32 KiB of
#   records and one more at the end; write (writev
#   over musl), one for each 64 KiB of output; every other kind, no more
#   than today;
# - the floors' own counts, so that a laxer floor makes no room: their
#   system calls, and their instructions where the compilers of the
#   thresholds built them;
# - the folders listed are whole, also where runs make one at once;
# - each threshold is today's figure or above it, and a count's is today's
#   (made-up rows show each fault found).
# A failure names the figure, the threshold and the build, a line each.
# The FUSE requests of a listing stay exactly the floor's: the FUSE suite
# proves that (Fuse.SendsNoRequestBeyondTheFloors, in the suites check).
# Which counts hang on the compiler: every instruction count, the tool's and
# the floor's alike. The system calls hang on the C library, strace and the
# kernel. Under another compiler, the ratios still hold the tool to a floor
# of that same compiler (the check fails where the two compilers differ),
# and the floors' pinned instructions skip, naming the compiler.
# Needs: valgrind and strace (where one is missing the check fails, naming
# it); g++ cmake ninja-build libgtest-dev, npm openssl (zig).
# Takes: about 1 minute from nothing (2 where zig builds its C library
# first), 20 seconds when the builds are there.
# Run alone: bats .ci/checks/speed.bats

# The thresholds, each the most that its figure may be: 5 % above today's
# where nothing else is said. Measured on 2026-12-21, with g++ 12.2.0
# (Debian 12) and zig 0.11.0's clang 16.0.6; bench/run's table of that day
# is in NEWS.md, whose start-up rows differ from these by a few dozen
# instructions, as its binaries lie at other paths. Instructions are
# ratios to the floor's; system calls are counts, of kinds other than
# getdents64 and write(v), and syscall_0x1c9 is statmount, which Debian
# 12's strace names so. The default build's thresholds at 11-byte names
# and at start-up stay those of before the name's copy chose by length
# (5 % above 0.82 and 1.05 x), which hold it closer than 5 % above today.
# Each ratio is rounded to two places.
#   build   figure             today  threshold
thresholds="default per-entry-11 0.84 0.86
default per-entry-48 0.88 0.92
default start-up 1.06 1.10
musl per-entry-11 0.49 0.52
musl per-entry-48 0.53 0.55
musl start-up 1.00 1.05
default access 1 1
default arch_prctl 1 1
default brk 1 1
default close 4 4
default execve 1 1
default exit_group 1 1
default mmap 8 8
default mprotect 3 3
default munmap 1 1
default newfstatat 2 2
default openat 3 3
default pread64 2 2
default prlimit64 1 1
default read 1 1
default rseq 1 1
default set_robust_list 1 1
default set_tid_address 1 1
default statx 1 1
default syscall_0x1c9 1 1
musl arch_prctl 1 1
musl close 2 2
musl execve 1 1
musl exit_group 1 1
musl fcntl 1 1
musl open 1 1
musl set_tid_address 1 1
musl statx 1 1
musl syscall_0x1c9 1 1"
# The floors' own instructions, the same day, for the compilers above:
# each within 0.5 % of today's either way: more is a laxer floor, which
# would make room for the tool; any other figure, an arithmetic that moves
# the tool's too.
#   build   figure             today   compiler
floors="default per-entry-11 93.0 GNU-12.2.0
default per-entry-48 102.0 GNU-12.2.0
default start-up 110764 GNU-12.2.0
musl per-entry-11 178.3 Clang-16.0.6
musl per-entry-48 212.3 Clang-16.0.6
musl start-up 3928 Clang-16.0.6"

setup_file() {
  load helper
  needs_packages g++ cmake ninja-build libgtest-dev openssl
  # zig comes from the npm registry: Debian's npm, unless another Node.js
  # brings its own.
  command -v npm >/dev/null || needs_packages npm
  # The binary's path, and the folder that valgrind runs in, move the
  # start-up counts by a few dozen instructions: the binaries measured are
  # copies, run in their folder, whose path has the same length on every
  # run, from any clone and under any TMPDIR.
  LISTDIR_SPEED_BINARIES=$(mktemp -d /tmp/listdir-speed.XXXXXX)
  export LISTDIR_SPEED_BINARIES
}

teardown_file() { rm -rf "$LISTDIR_SPEED_BINARIES"; }

setup() {
  load helper
  # The folders listed lie where the thresholds were measured, whatever
  # LISTDIR_BENCH_DIR or TMPDIR say: their paths' lengths move the counts.
  LISTDIR_BENCH_DIR=/tmp/listdir-bench source bench/counts.bash
}

tool_of() { if [ "$1" = default ]; then echo build/listdir; else echo build-musl/listdir; fi; }
floor_of() { if [ "$1" = default ]; then echo build-floor/floor; else echo build-floor-musl/floor; fi; }
floor_preset() { if [ "$1" = default ]; then echo floor; else echo floor-musl; fi; }

# needs_tool COMMAND: fails, naming Debian's package of the same name,
# where COMMAND is missing.
needs_tool() {
  command -v "$1" >/dev/null ||
    { echo "the speed check needs $1, which is missing: apt-get install -y $1."; return 1; }
}

# copy_of BUILD WHO: the copy of BUILD's binary WHO (tool or floor) that
# is measured.
copy_of() { echo "$LISTDIR_SPEED_BINARIES/$1-$2"; }

# measured BUILD: the builds of BUILD's tool and floor, their copies, and
# lines "WHO FIGURE COUNT" of their instructions (WHO: tool or floor), once
# a run of this file.
measured() {
  local counts=$BATS_FILE_TMPDIR/$1.instructions who binary n bytes
  if [ ! -f "$counts" ]; then
    needs_tool valgrind || return 1
    { preset "$1" && doc_run CONTRIBUTING.md "cmake --preset $(floor_preset "$1") &&"; } \
      >"$BATS_FILE_TMPDIR/$1.build.log" 2>&1 ||
      { cat "$BATS_FILE_TMPDIR/$1.build.log"; return 1; }
    for n in "$per_entry_small" "$per_entry_big"; do
      for bytes in 11 48; do make_dir "$disk_dir" "$n" "$bytes" 2>/dev/null; done
    done
    for who in tool floor; do
      binary=$(copy_of "$1" "$who")
      cp "$("${who}_of" "$1")" "$binary" || return 1
      (
        cd "$LISTDIR_SPEED_BINARIES" || exit 1
        echo "$who start-up $(instructions "$binary" "$disk_dir/$per_entry_small")"
        for prefix in "" long-; do
          echo "$who per-entry-$([ -z "$prefix" ] && echo 11 || echo 48) $(per_entry \
            "$(instructions "$binary" "$disk_dir/$prefix$per_entry_small")" \
            "$(instructions "$binary" "$disk_dir/$prefix$per_entry_big")")"
        done
      ) >>"$counts.part" || return 1
    done
    mv "$counts.part" "$counts"
  fi
  cat "$counts"
}

# compiler_of FOLDER LANGUAGE: the compiler that built FOLDER, as
# ID-VERSION ("GNU-12.2.0").
compiler_of() {
  sed -n "s/^set(CMAKE_$2_COMPILER_\(ID\|VERSION\) \"\(.*\)\")\$/\2/p" \
    "$1"/CMakeFiles/*/CMake"$2"Compiler.cmake | paste -sd-
}

# built_by BUILD WHO: BUILD and the compiler of WHO's build ("tool" or
# "floor"), as a failure names them: "default (GNU-12.2.0)".
built_by() {
  local language=C
  [ "$2" != tool ] || language=CXX
  echo "$1 ($(compiler_of "$(dirname "$("${2}_of" "$1")")" "$language"))"
}

# figure_of BUILD WHO FIGURE: one figure of measured()'s.
figure_of() { measured "$1" | awk -v who="$2" -v figure="$3" '$1 == who && $2 == figure { print $3 }'; }

# too_high FIGURE THRESHOLD BUILD: the three lines that tell a figure over
# its threshold.
too_high() { printf 'figure: %s\nthreshold: %s\nbuild: %s\n' "$1" "$2" "$3"; }

# instructions_within BUILD: BUILD's instructions as ratios to its floor's,
# each within its threshold.
instructions_within() {
  local figure tool floor ratio threshold failures="" build said
  said=$(measured "$1") || { echo "$said"; return 1; }
  build=$(built_by "$1" tool)
  for figure in per-entry-11 per-entry-48 start-up; do
    tool=$(figure_of "$1" tool "$figure")
    floor=$(figure_of "$1" floor "$figure")
    threshold=$(awk -v build="$1" -v figure="$figure" '$1 == build && $2 == figure { print $4 }' \
      <<<"$thresholds")
    ratio=$(awk -v t="$tool" -v f="$floor" 'BEGIN { printf "%.2f", t / f }')
    echo "$1 $figure: $tool against the floor's $floor, $ratio x; at most $threshold x"
    awk -v r="$ratio" -v t="$threshold" 'BEGIN { exit !(r <= t) }' ||
      failures+=$(too_high "instructions, $figure: $ratio x the floor's ($tool against $floor)" \
        "at most $threshold x the floor's" "$build")$'\n'
  done
  [ -z "$failures" ] || { printf '%s' "$failures"; return 1; }
}

# calls BINARY FOLDER: "KIND COUNT" for each kind of system call that
# BINARY makes, listing FOLDER, under strace with an environment of one
# fixed variable. strace -c would leave out the kinds it has no name for.
calls() {
  local trace=$BATS_TEST_TMPDIR/trace
  env -i PATH=/usr/bin:/bin strace -f -qq -o "$trace" "$1" "$2" >/dev/null || return 1
  sed -E 's/^[0-9]+ +//' "$trace" | awk -F'(' '/^[a-z_0-9]+\(/ { n[$1]++ } END {
    for (kind in n) print kind, n[kind] }' | sort
}

# Of a listing of FOLDER: the bytes of its getdents64 records, each padded
# to 8 bytes past its name's NUL; and BINARY's output: its bytes and the
# bytes of its longest line.
record_bytes() {
  ls -f "$1" | LC_ALL=C awk '{ n += int((19 + length($0) + 1 + 7) / 8) * 8 } END { print n }'
}
output_bytes() {
  "$2" "$1" | LC_ALL=C awk '{ n += length($0) + 1; m = length($0) + 1 > m ? length($0) + 1 : m }
    END { print n, m }'
}

# calls_within BUILD WHO READ-SIZE WRITE-SIZE: the getdents64 and write(v)
# calls of WHO's listing of 100,000 entries, each within its rule: reads of
# READ-SIZE bytes, one for each READ-SIZE bytes of records and one more at
# the end, one write for
# each WRITE-SIZE bytes of output; and, for the tool, every other kind no
# more than the thresholds.
calls_within() {
  local binary counts records output line reads writes most_reads most_writes kind count most
  local failures="" folder=$disk_dir/$per_entry_big build said sizes
  said=$(measured "$1") || { echo "$said"; return 1; }
  needs_tool strace || return 1
  binary=$(copy_of "$1" "$2")
  build=$(built_by "$1" "$2")
  counts=$(calls "$binary" "$folder") || { echo "strace could not trace $binary"; return 1; }
  echo "$1, $2: $(xargs <<<"$counts")"
  records=$(record_bytes "$folder")
  read -r output line < <(output_bytes "$folder" "$binary")
  reads=$(awk '$1 == "getdents64" { print $2 }' <<<"$counts")
  # Each read asks for READ-SIZE bytes, no fewer and no more.
  sizes=$(sed -nE 's/^.*getdents64\([0-9]+, .*, ([0-9]+)\) += .*/\1/p' "$BATS_TEST_TMPDIR/trace" |
    sort -u | xargs)
  [ "$sizes" = "$3" ] ||
    failures+="getdents64 calls of $build ask for ${sizes:-no} bytes each, not $3"$'\n'
  writes=$(awk '$1 == "write" || $1 == "writev" { n += $2 } END { print n + 0 }' <<<"$counts")
  most_reads=$(((records + $3 - 1) / $3 + 1))
  # A line goes whole into one write, so that each write but the last one
  # holds the buffer's size less a line at least.
  most_writes=$(((output + $4 - line) / ($4 - line + 1)))
  [ "${reads:-0}" -le "$most_reads" ] || failures+=$(too_high \
    "getdents64 calls, 100,000 entries: $reads, for $records bytes of records" \
    "at most $most_reads, one for each $(($3 / 1024)) KiB of records and one more" "$build")$'\n'
  [ "$writes" -le "$most_writes" ] || failures+=$(too_high \
    "write calls, 100,000 entries: $writes, for $output bytes of output" \
    "at most $most_writes, one for each $(($4 / 1024)) KiB of output, less a line" \
    "$build")$'\n'
  if [ "$2" = tool ]; then
    while read -r kind count; do
      [[ $kind =~ ^(getdents64|write|writev)$ ]] && continue
      most=$(awk -v build="$1" -v kind="$kind" '$1 == build && $2 == kind { print $4 }' \
        <<<"$thresholds")
      [ "$count" -le "${most:-0}" ] || failures+=$(too_high \
        "$kind calls, 100,000 entries: $count" "at most ${most:-0}" "$build")$'\n'
    done <<<"$counts"
  fi
  [ -z "$failures" ] || { printf '%s' "$failures"; return 1; }
}

# tell: the figures of the last `run`, shown where the check passes too.
tell() { printf '# %s\n' "${lines[@]}" >&3; }

# thresholds_wrong: reads rows of thresholds (build, figure, today's,
# threshold) and prints each threshold below today's figure, and each
# count's that is not today's.
thresholds_wrong() {
  awk '$3 > $4 { print $1, $2, "today", $3, "above its threshold", $4 }
    $3 !~ /\./ && $3 != $4 { print $1, $2, "a count of", $3, "today but", $4, "allowed" }'
}

@test "each threshold is today's figure or above it, and a count's is today's" {
  run thresholds_wrong <<<"$thresholds"
  assert_output ''
  [ "$(wc -l <<<"$thresholds")" -gt 20 ] || fail "the thresholds are not read"
}

@test "a threshold below today's figure, or a count's other than today's, is found" {
  run thresholds_wrong <<'EOF'
default per-entry-11 0.84 0.86
default per-entry-48 0.92 0.88
musl close 3 3
musl pread64 3 2
musl openat 3 4
EOF
  assert_output "$(printf '%s\n' "default per-entry-48 today 0.92 above its threshold 0.88" \
    "musl pread64 today 3 above its threshold 2" "musl pread64 a count of 3 today but 2 allowed" \
    "musl openat a count of 3 today but 4 allowed")"
}

@test "valgrind and strace are here" {
  local tool said missing=""
  for tool in valgrind strace; do said=$(needs_tool "$tool") || missing+=$said$'\n'; done
  [ -z "$missing" ] || fail "$missing"
}

@test "the default build's instructions per entry and at start-up, against its floor's" {
  run instructions_within default
  assert_success
  tell
}

@test "the musl build's instructions per entry and at start-up, against its floor's" {
  run instructions_within musl
  assert_success
  tell
}

@test "the default build's system calls, listing 100,000 entries" {
  run calls_within default tool $((32 * 1024)) $((64 * 1024))
  assert_success
  tell
}

@test "the musl build's system calls, listing 100,000 entries" {
  run calls_within musl tool $((32 * 1024)) $((64 * 1024))
  assert_success
  tell
}

@test "each floor reads and writes 1 MiB at a time" {
  run calls_within default floor $((1024 * 1024)) $((1024 * 1024))
  assert_success
  run calls_within musl floor $((1024 * 1024)) $((1024 * 1024))
  assert_success
}

@test "each floor is built by its build's compiler" {
  local build tool floor said
  for build in default musl; do
    said=$(measured "$build") || fail "$said"
    tool=$(built_by "$build" tool)
    floor=$(built_by "$build" floor)
    [ "$tool" != "$build ()" ] && [ "$tool" = "$floor" ] ||
      fail "the $build build is '$tool', its floor '$floor'"
  done
}

@test "the floors' instructions are today's, where the thresholds' compilers built them" {
  local build figure today compiler count built failures="" said
  while read -r build figure today compiler; do
    said=$(measured "$build") || fail "$said"
    built=$(compiler_of "$(dirname "$(floor_of "$build")")" C)
    [ "$built" = "$compiler" ] ||
      skip "the $build floor is built by $built, and its pinned counts are $compiler's"
    count=$(figure_of "$build" floor "$figure")
    awk -v c="$count" -v t="$today" 'BEGIN { exit !(c >= t * 0.995 && c <= t * 1.005) }' ||
      failures+=$(too_high "the floor's instructions, $figure: $count" \
        "within 0.5 % of $today" "$build ($built)")$'\n'
  done <<<"$floors"
  [ -z "$failures" ] || fail "$failures"
}

@test "four runs that make one folder at once leave it whole, with the first one's files alone" {
  local made=$BATS_TEST_TMPDIR/made pids=() pid
  for _ in 1 2 3 4; do make_dir "$made" 20000 2>/dev/null & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid"; done
  # One property a run, each read by its one line: a deleted line leaves
  # its run unread, which the run-results check finds.
  run bash -c 'ls -A "$1" | wc -l' - "$made/20000"
  assert_output 20000
  run ls -A "$made/20000"
  refute_line --partial partial
  run ls -A "$made"
  assert_output 20000
}
