#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the documents' blocks paste as they stand on a machine as it
# comes. In minimal Debian roots (mmdebstrap's minbase), with the source
# unpacked from `git archive` of HEAD (a clone of it for CONTRIBUTING.md),
# as root without sudo and without LANG, and with nothing installed but
# what the documents' own lines install:
# - every sh block of README.md, in order, in a Debian 12 root: the quick
#   start prints its lines, and the .deb, the RPM's build, the tarball, the
#   Windows ZIP, the install from source and its uninstall all work;
# - every sh block of CONTRIBUTING.md, in order, in another Debian 12 root,
#   with the benchmark, `.ci/run`, the mutation pass, the release, the six
#   other machines' builds and the checks' own lines aside, the
#   fuzzer's long run cut to seconds, and only the suites that need
#   packages of their own (default, musl-aarch64, win) run, for time;
# - README.md's quick start and test command in a Debian 13 root.
# Each command runs as a terminal runs it, and the first that fails, or
# that makes CMake warn, fails its root, which shows the end of its log.
# The roots trust the host's CA certificates, as a container would. They
# share one apt cache a release, in the user's cache folder, kept for the
# next run and shared with runs from other checkouts at once, and the
# host's zig cache of the C libraries that zig builds, which the other
# checks fill with the same ones. They run side by side, each command in a
# mount and PID namespace of its own, so that no mount or process outlives
# it.
# Needs: root (chroot, mount namespaces); mmdebstrap, util-linux, git, and
# Debian's mirror (LISTDIR_DEBIAN_MIRROR, by default deb.debian.org).
# Takes: some 12 minutes on 13 cores with every cache empty (the
# CONTRIBUTING.md root's: its downloads and installs, then its builds);
# some 42 on two cores that the other checks share.
# LISTDIR_FRESH_ROOTS names the roots to make, of "readme contributing
# first-screen" (all three by default), to try one alone.
# Run alone: bats .ci/checks/fresh-roots.bats

setup_file() {
  load helper
  needs_packages mmdebstrap util-linux git
  export work=${TMPDIR:-/tmp}/listdir-fresh-roots
  export mirror=${LISTDIR_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  export roots=${LISTDIR_FRESH_ROOTS:-readme contributing first-screen}
  export apt_cache=${XDG_CACHE_HOME:-$HOME/.cache}/listdir-fresh-roots
  remove_roots
  mkdir -p "$work/roots" "$work/logs" "$apt_cache/bookworm" "$apt_cache/trixie"
  git archive --format=tar HEAD >"$work/roots/source.tar"
  local pids=() pid made=0 name
  for name in $roots; do
    make_root "$name" "$(release_of "$name")" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || made=1; done
  [ "$made" = 0 ] || { tail -n 5 "$work"/logs/*.mmdebstrap; return 1; }
  # Each root's run goes on behind the tests, which wait for it.
  for name in $roots; do
    case $name in
      readme) run_root readme README.md all 3>&- & ;;
      # Of the suites, those that need packages of their own run: the
      # default build's (valgrind, strace, FUSE), musl-aarch64's (qemu-user)
      # and win's (wine, locales); the others are the suites check's.
      contributing) run_root contributing CONTRIBUTING.md all asan clang 32bit readdir musl \
        glibc2.17 fuzz 3>&- & ;;
      first-screen) run_root first-screen README.md first-screen 3>&- & ;;
    esac
  done
}

teardown_file() {
  wait
  remove_roots
}

setup() { load helper; }

# remove_roots: the roots of this run, or of one that failed before, with
# whatever is still mounted under them.
remove_roots() {
  [ -d "$work/roots" ] || return 0
  awk -v roots="$work/roots/" 'index($5, roots) == 1 { print $5 }' /proc/self/mountinfo |
    sort -r | xargs -r umount -l
  rm -rf --one-file-system "$work/roots" "$work/logs"
}

# release_of NAME: the Debian release of the root NAME.
release_of() { if [ "$1" = first-screen ]; then echo trixie; else echo bookworm; fi; }

# make_root NAME SUITE: a minbase root of Debian's SUITE, with the source
# under /root/listdir, the host's CA certificates and name servers.
make_root() {
  local root=$work/roots/$1
  if ! unshare --mount --propagation private \
    mmdebstrap --variant=minbase "$2" "$root" "$mirror" >"$work/logs/$1.mmdebstrap" 2>&1; then
    echo "mmdebstrap could not make a $2 root from $mirror (the mirror missing, or without $2):" \
      >>"$work/logs/$1.mmdebstrap"
    return 1
  fi
  mkdir -p "$root/root/listdir" "$root/usr/local/share/ca-certificates"
  if [ "$1" = contributing ]; then
    rm -rf "$root/root/listdir" && git clone -q --no-hardlinks . "$root/root/listdir"
  else
    tar -xf "$work/roots/source.tar" -C "$root/root/listdir"
  fi
  # The bundle serves until the roots' own ca-certificates, where a line
  # installs it, makes one again, with the host's local certificates.
  mkdir -p "$root/etc/ssl/certs"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# blocks FILE WHICH DIR [PRESET...]: writes each sh block of FILE into
# DIR, one file a block, in order: all of them, or those of the first
# screen (up to the test command's). Lines for other systems (dnf, yum,
# zypper), the benchmark's, `.ci/run`'s, the checks' own, the mutation
# pass's and the release's (its own check runs those, with a throwaway key
# and a release's files) are left out, and so are the lines of the six
# other Linux machines' builds, which need no package that the
# musl-aarch64 build's line does not, and whose zig C libraries would
# double the root's time: the machines check runs them;
# the fuzzer's long run is cut to seconds, and the test presets PRESET
# are cut from their lines.
blocks() {
  awk -v dir="$3" -v which="$2" '
    /^ *```sh$/ { n++; file = sprintf("%s/%02d.sh", dir, n); printf "" >file; sh = 1; next }
    /^ *```/ && sh { sh = 0; close(file); if (which == "first-screen" && done) exit; next }
    !sh { next }
    { sub(/^ */, "") }
    /^(sudo )?(dnf|yum|zypper) |bench\/run|\.ci\/run|bats \.ci\/checks\/|mutate\/run|release\/make|minisign -V|sha256sum -c/ { next }
    /--preset (machines|musl-(i686|armv7|riscv64|ppc64le|ppc64|mips64el))( |$)/ { next }
    { sub(/-max_total_time=600/, "-max_total_time=5"); print >file }
    /ctest --test-dir build/ { done = 1 }' "$1"
  local preset
  for preset in "${@:4}"; do
    sed -i -E "s/ && ctest --preset $preset\$//; s/^ctest --preset $preset( && |\$)//" "$3"/*.sh
  done
  sed -i '/^$/d' "$3"/*.sh
  find "$3" -name '*.sh' -empty -delete
}

# in_root NAME COMMAND...: COMMAND in the root NAME, as root without sudo,
# with the environment of a fresh login and no LANG, in a mount and PID
# namespace of its own, with /proc, /sys and /dev, the release's apt
# cache, and the host's zig cache of the C libraries that zig builds,
# which other checks fill with the same libraries.
in_root() {
  local root=$work/roots/$1 suite
  suite=$(release_of "$1")
  shift
  unshare --mount --propagation private --pid --fork sh -c '
    root=$1 cache=$2 zig_cache=$3 && shift 3 &&
    mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" &&
    mount --rbind /dev "$root/dev" && mount --bind "$cache" "$root/var/cache/apt/archives" &&
    mkdir -p "$zig_cache" "$root/root/.cache/zig" && mount --bind "$zig_cache" "$root/root/.cache/zig" &&
    exec chroot "$root" env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' \
    - "$root" "$apt_cache/$suite" "${ZIG_GLOBAL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zig}" "$@"
}

# run_root NAME FILE WHICH [PRESET...]: runs WHICH blocks of FILE, less
# the test presets PRESET, in the root NAME, one
# after another from /root/listdir, into NAME's log, and ends with its
# status in NAME.status. A block that installs holds its release's cache
# alone while it runs, as apt takes the cache for itself.
run_root() {
  local log=$work/logs/$1.log dir=$work/roots/$1/tmp/blocks block status=0
  mkdir -p "$dir"
  blocks "$2" "$3" "$dir" "${@:4}"
  cat >"$work/roots/$1/tmp/run-block" <<'EOF'
#!/bin/bash
# run-block FILE: each command of FILE as a terminal runs it, with the
# lines that it runs on into after && or ||; stops at the first that fails,
# and at a line pasted after an install, which apt's dpkg would have read.
cd /root/listdir || exit 1
command= installed=
while IFS= read -r line; do
  command+=${command:+ }$line
  case $command in *'&&' | *'||') continue ;; esac
  [ -z "$installed" ] || { echo "# a line pasted after an install, for dpkg to read: $command"; exit 1; }
  echo "# $command"
  eval "$command" </dev/null || { echo "# failed with status $?: $command"; exit 1; }
  case $command in *'apt-get install '* | *'apt install '*) installed=yes ;; esac
  command=
done <"$1"
EOF
  chmod +x "$work/roots/$1/tmp/run-block"
  for block in "$dir"/*.sh; do
    # Drop sudo where you are root, as the documents say.
    sed -i -E 's/(^|[;&|(] *)sudo /\1/g' "$block"
    echo "## $(basename "$block"): $(head -n 1 "$block")" >>"$log"
    if grep -qE 'apt(-get)? ' "$block"; then
      (flock 9 && in_root "$1" /tmp/run-block "/tmp/blocks/${block##*/}") \
        9>"$apt_cache/$(release_of "$1").lock" >>"$log" 2>&1 || status=1
    else
      in_root "$1" /tmp/run-block "/tmp/blocks/${block##*/}" >>"$log" 2>&1 || status=1
    fi
    [ "$status" = 0 ] || break
    if grep -q '^CMake [A-Za-z ()]*Warning' "$log"; then
      echo "# CMake warned" >>"$log"
      status=1
      break
    fi
  done
  echo "$status" >"$work/logs/$1.status"
}

# root_passed NAME: waits for NAME's run; fails, with the end of its log,
# where it failed. A root left out of LISTDIR_FRESH_ROOTS skips.
root_passed() {
  [[ " $roots " == *" $1 "* ]] || skip "LISTDIR_FRESH_ROOTS leaves out $1"
  until [ -f "$work/logs/$1.status" ]; do sleep 5; done
  [ "$(cat "$work/logs/$1.status")" = 0 ] && return
  echo "the $1 root failed; the end of its log:"
  tail -n 80 "$work/logs/$1.log"
  return 1
}

# printed_quick_start NAME: NAME's log holds each line that the README
# shows the quick start printing.
printed_quick_start() {
  local line
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/logs/$1.log" || fail "the quick start did not print '$line'"
  done < <(awk '/&& build\/listdir demo/ { found = 1 } found && /^```$/ { fences++; next }
    fences == 2' README.md)
}

@test "README's quick start and test command, in a Debian 13 root, without a CMake warning" {
  root_passed first-screen
  printed_quick_start first-screen
}

@test "every block of README.md, in order, in a Debian 12 root" {
  root_passed readme
  printed_quick_start readme
  local root=$work/roots/readme/root/listdir
  run in_root readme dpkg-query -W -f='${Status}' listdir
  assert_output 'install ok installed'
  ls "$root"/build-glibc2.17/listdir-*.rpm "$root"/build-win/listdir-*-win64.zip
  [ ! -e "$work/roots/readme/usr/local/bin/listdir" ] || fail "the uninstall left listdir"
}

@test "every block of CONTRIBUTING.md, in order, in a Debian 12 root" {
  root_passed contributing
}

@test "a block after which CMake warns fails its root, saying so, and no block follows it" {
  # A made-up root of two blocks, each run with bash in place of the root.
  local work=$BATS_TEST_TMPDIR
  mkdir -p "$work/logs" "$work/roots/made-up/tmp"
  printf '%s\n' '# made-up' '```sh' 'echo "CMake Warning at CMakeLists.txt:1 (message):"' '```' \
    '```sh' 'echo "the next block"' '```' >"$work/made-up.md"
  in_root() { bash "$work/roots/$1$3"; }
  run_root made-up "$work/made-up.md" all
  assert_equal "$(cat "$work/logs/made-up.status")" 1
  run cat "$work/logs/made-up.log"
  assert_line "# CMake warned"
  refute_line "the next block"
}

@test "a root that failed shows the end of its log" {
  # A made-up root, in a folder of its own, whose run failed.
  local work=$BATS_TEST_TMPDIR roots=made-up
  mkdir "$work/logs"
  seq -f 'line %g' 1 200 >"$work/logs/made-up.log"
  echo 1 >"$work/logs/made-up.status"
  run root_passed made-up
  assert_failure
  assert_line --index 0 "the made-up root failed; the end of its log:"
  assert_line --index 1 "line 121"
  assert_line "line 200"
  refute_line "line 120"
}
