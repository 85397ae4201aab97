# SPDX-License-Identifier: MIT
# The folders and the instruction counts that bench/run and CI's speed
# check take alike, sourced by both, so that the check's figures are the
# benchmark's.

# The folders on disk, made once and kept for the next run: a path's
# length moves the counts, so both list them at the same paths.
disk_dir=${LISTDIR_BENCH_DIR:-${TMPDIR:-/tmp}/listdir-bench}

# make_dir DIR N [NAME-BYTES]: N empty files of 11-byte names (or 48) in
# DIR/N (DIR/long-N), made once; where two runs make one at once, the
# first one's stays.
make_dir() {
  local dir=$1/$2 format=file%07g partial
  if [ "${3:-11}" = 48 ]; then dir=$1/long-$2 format=file%044g; fi
  if [ ! -d "$dir" ]; then
    echo "bench: making $dir" >&2
    mkdir -p "$1"
    partial=$(mktemp -d "$dir.partial.XXXXXX")
    (cd "$partial" && seq -f "$format" 1 "$2" | xargs touch)
    mv -T "$partial" "$dir" 2>/dev/null || rm -rf "$partial"
  fi
}

# instructions COMMAND...: the user-space instructions of COMMAND under
# callgrind, run with an environment of one fixed variable, as the
# environment's size moves the loader's count.
instructions() {
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    2>&1 >/dev/null | awk '/Collected/ { print $NF }'
}

# Listings of per_entry_small and of per_entry_big entries: the folders
# whose counts per_entry() sets apart.
per_entry_small=10
per_entry_big=100000

# per_entry SMALL BIG: the instructions per entry from a listing of
# per_entry_small entries (SMALL of them) to one of per_entry_big (BIG).
per_entry() {
  awk -v small="$1" -v big="$2" -v from="$per_entry_small" -v to="$per_entry_big" \
    'BEGIN { printf "%.1f", (big - small) / (to - from) }'
}
