#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the win preset cross-builds with warnings as errors, printing
# none, and its tests pass under wine, skipping only the cases that need a
# POSIX host, and their first case fails, showing why, where the wine
# prefix cannot be made or booted; listdir.exe needs KERNEL32.dll and
# msvcrt.dll alone, carries no link time, probes no stack of its own, and links no runtime code
# that NOTICES.txt does not name, whose quoted texts are their sources' own (io.h, Debian's record
# of mingw-w64), naming io.h's inline functions that the search calls, and
# whose licences of libgcc and of the rest of mingw-w64 are the ones
# Debian's records give; the README's code pages are iconv's, its chcp
# lines name them, its error numbers are the C runtime's, its path limits
# those that the path limit cases prove, and its exit statuses the man
# page's, each of its rules underlines a heading, as each of the notices'
# does (Visual Studio's too), and its PowerShell lines, and what it says of
# PowerShell's versions, are the ones read; the ZIP holds the four files,
# in CR LF, and its listdir.exe lists; the README's examples hold, from the
# build and from the ZIP. "Warnings as errors" is read from every compile
# command, and a warning fails one.
# The suite's one wineserver waits from its first case to its last, which
# ends it, and a prefix that cannot be made fails the suite's first case.
# No memory checker runs the Windows build here: valgrind cannot follow a
# program into wine, and mingw-w64's GCC has no AddressSanitizer. That its
# names are copied within their memory, which the Windows runtime holds
# as readdir(3) may, is proven by the readdir(3) backend's cases under
# memcheck and AddressSanitizer (suites.bats, asan.bats).
# Needs: g++-mingw-w64-x86-64-posix wine64 googletest locales cmake ninja-build
# python3 (and makes the locale ko_KR.UTF-8 where it is missing).
# Takes: about 3 minutes from a fresh clone (the build, then every test program
# under wine); some 80 seconds when the build is there.
# Run alone: bats .ci/checks/windows.bats

setup_file() {
  load helper
  needs_packages g++-mingw-w64-x86-64-posix wine64 googletest locales cmake ninja-build python3
  # wine takes the ANSI code page from the locale: the path limit's cases
  # run under code page 949.
  locale -a | grep -qx ko_KR.utf8 || doc_run CONTRIBUTING.md 'localedef -i ko_KR'
  # The build and its tests, shared by every case below; the first case
  # shows how they went.
  local status=0
  doc_run CONTRIBUTING.md 'cmake --preset win &&' >"$BATS_FILE_TMPDIR/win.log" 2>&1 || status=$?
  echo "$status" >"$BATS_FILE_TMPDIR/win.status"
  servers_of "$(realpath build-win)/wineprefix" >"$BATS_FILE_TMPDIR/servers-after-suite"
}

# servers_of PREFIX: the wineservers that still run for the wine prefix
# PREFIX, after some seconds for them to go.
servers_of() {
  local tries pid servers
  for tries in $(seq 50); do
    servers=$(for pid in $(pgrep -f /usr/lib/wine/wineserver); do
      if tr '\0' '\n' </proc/"$pid"/environ 2>/dev/null | grep -qxF "WINEPREFIX=$1"; then
        echo "$pid"
      fi
    done)
    [ -z "$servers" ] && return 0
    sleep 0.1
  done
  echo "$servers"
}

setup() {
  load helper
  zip=build-win/listdir-$(news_version)-win64.zip
  unpacked=$BATS_FILE_TMPDIR/zip/listdir-$(news_version)-win64
}

teardown_file() {
  # The wineserver of the build's prefix outlives its last program.
  [ ! -x build-win/wine ] || WINE_PROGRAM=/usr/lib/wine/wineserver build-win/wine -k || true
}

# unpack_zip: the ZIP made with CONTRIBUTING.md's line, unpacked once.
unpack_zip() {
  [ -d "$unpacked" ] && return
  doc_run CONTRIBUTING.md '(cd build-win && cpack -G ZIP)' || return 1
  mkdir -p "$BATS_FILE_TMPDIR/zip" && (cd "$BATS_FILE_TMPDIR/zip" && cmake -E tar xf "$OLDPWD/$zip")
}

@test "the win preset builds with warnings as errors and prints none, and its tests pass under wine" {
  run cat "$BATS_FILE_TMPDIR/win.log"
  [ "$(cat "$BATS_FILE_TMPDIR/win.status")" = 0 ] || fail "the win build or its tests failed: $output"
  # GoogleTest's own warnings too, which its build silences, and which a
  # link time optimization of it would bring back at the link.
  refute_line --regexp ': warning: '
  run warnings_are_errors build-win
  assert_success
}

@test "the suite's wineserver ends with the suite" {
  run cat "$BATS_FILE_TMPDIR/servers-after-suite"
  assert_output ''
}

@test "the suite's first case leaves one wineserver that waits for the next case, not one per case" {
  # A wineserver that no program holds ends some seconds after its last
  # one; the suite's stays until its last case ends it.
  ctest --test-dir build-win -R '^wine\.start$' --output-on-failure
  run servers_of "$(realpath build-win)/wineprefix"
  ctest --test-dir build-win -R '^wine\.stop$' >/dev/null
  [ -n "$output" ] || fail "no wineserver of the prefix runs once the suite's first case is over"
  run servers_of "$(realpath build-win)/wineprefix"
  assert_output ''
}

# wine_start_command: the shell command of the suite's first case, which
# makes the wine prefix and starts its server.
wine_start_command() {
  ctest --test-dir build-win -R '^wine\.start$' --show-only=json-v1 |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["tests"][0]["command"][2])'
}

@test "a wine prefix that cannot be made fails the suite's first case" {
  local start prefix
  prefix="$(realpath build-win)/wineprefix"
  start=$(wine_start_command)
  [[ $start == *"$prefix"* ]] || fail "wine.start makes no $prefix: $start"
  # Under a file, no folder can be made.
  touch "$BATS_TEST_TMPDIR/file"
  run sh -c "${start//"$prefix"/$BATS_TEST_TMPDIR/file/wineprefix}"
  assert_failure 1
}

@test "a wine prefix whose boot fails fails the suite's first case, showing what wineboot said" {
  local start build fake path
  build=$(realpath build-win)
  start=$(wine_start_command)
  # The same command over a made-up build folder, whose wine starts its
  # server and fails to boot, saying why on its error output.
  fake=$BATS_TEST_TMPDIR/fake
  for path in $(grep -o "$build/[^' ]*" <<<"$start"); do
    mkdir -p "$(dirname "${path/"$build"/$fake}")"
  done
  printf '%s\n' '#!/bin/sh' '[ "$1" != wineboot ] || { echo "made-up: no boot" >&2; exit 1; }' \
    >"$fake/wine"
  chmod +x "$fake/wine"
  run sh -c "${start//"$build"/$fake}" </dev/null
  assert_failure 1
  assert_output --partial "made-up: no boot"
}

@test "listdir.exe imports from KERNEL32.dll and msvcrt.dll alone" {
  run bash -c "x86_64-w64-mingw32-objdump -p build-win/listdir.exe |
    awk '/DLL Name/ { print \$3 }' | sort | xargs"
  assert_output "KERNEL32.dll msvcrt.dll"
}

@test "listdir.exe carries no link time: its header's time stamp is 0" {
  run bash -c "TZ=UTC x86_64-w64-mingw32-objdump -p build-win/listdir.exe | grep '^Time/Date'"
  assert_output $'Time/Date\t\tThu Jan  1 00:00:00 1970'
}

@test "no code of the tool probes its stack page by page: only the runtime's relocator does" {
  run bash -c "x86_64-w64-mingw32-objdump -d build-win/listdir.exe |
    awk '/^[0-9a-f]+ </ { f = \$2 } /call.*___chkstk_ms/ { print f }' | sort -u | xargs"
  assert_output "<_pei386_runtime_relocator>:"
}

# link_members: the members of libraries that the linker took into
# listdir.exe, as its link map names them.
link_members() {
  # Without the map, awk's complaint would be the output that passes.
  [ -s build-win/listdir.map ] || { echo "there is no link map build-win/listdir.map"; return 1; }
  awk '/^Archive member included/ { f = 1; next } /^(Discarded|Allocating|Memory map)/ { f = 0 }
    f && /^\// { n = split($1, p, "/"); print p[n] }' build-win/listdir.map | sort -u
}

@test "listdir.exe links no C++ runtime and no thread library" {
  run link_members
  assert_success
  [ -n "$output" ] || fail "the link map build-win/listdir.map names no member"
  refute_output --regexp 'libstdc\+\+|pthread'
}

@test "NOTICES.txt names every runtime member that listdir.exe links, and there is one" {
  local code member
  # Import stubs carry no code, so they need no notice.
  code=$(link_members |
    grep -vE '^lib(kernel32|moldname|user32|advapi32|shell32)\.a|^libmsvcrt\.a\(libmsvcrt_def' |
    sed -E 's/^[^(]*\((lib64_lib[a-z0-9]+(_[a-z]+)?_a-)?([^)]*)\.o\)$/\3/' | sort -u | xargs)
  echo "listdir.exe links, beside import stubs: $code"
  [ "$(wc -w <<<"$code")" -ge 1 ] || fail "the link map of listdir.exe yields no member"
  for member in $code; do
    grep -qw -- "$member" build-win/NOTICES.txt || fail "NOTICES.txt does not name $member"
  done
}

@test "each text that the notices quote is the sources' own, word for word" {
  local sources quote count=0
  # io.h's comment without its stars, and Debian's record of mingw-w64,
  # whose copyright fields the notice gives as "Copyright (c)".
  sources=$({ sed 's/^ *\* \{0,1\}//' /usr/share/mingw-w64/include/io.h
    sed 's/^Copyright: /Copyright (c) /' /usr/share/doc/mingw-w64-common/copyright; } |
    tr -s ' \n\t' '   ')
  while IFS= read -r quote; do
    [[ "$sources" == *"$quote"* ]] || fail "the notices quote what no source says: $quote"
    count=$((count + 1))
  done < <(awk '/^    / { sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0; next }
    text != "" { print text; text = "" } END { if (text != "") print text }' \
    doc/windows/NOTICES-mingw-w64.txt | tr -s ' ')
  [ "$count" -ge 5 ] || fail "the notices quote $count texts, not the 5 or more they did"
}

@test "the notices give libgcc the licence that Debian's record of GCC gives it" {
  local record notice
  record=$(tr -s ' \n' '  ' </usr/share/doc/gcc-mingw-w64-base/copyright |
    grep -oE 'General Public License \(v[0-9.]+ or later\) with version [0-9.]+ of the GCC Runtime' |
    sed -E 's/.*\(v([0-9.]+) or later\) with version ([0-9.]+) .*/\1 \2/')
  [ -n "$record" ] || fail "Debian's record of GCC names no licence for its runtime libraries"
  notice=$(tr -s ' \n' '  ' <doc/windows/NOTICES-mingw-w64.txt |
    grep -oE 'General Public License, version [0-9.]+, with the GCC Runtime Library Exception, version [0-9]+(\.[0-9]+)*' |
    sed -E 's/.*License, version ([0-9.]+), with .*, version ([0-9.]+)$/\1 \2/')
  assert_equal "$notice" "$record"
}

@test "the notices give the rest of mingw-w64 the licence that Debian's record gives its files" {
  local record notice
  record=$(awk '/^Files: \*$/ { all = 1; next } all && /^License: / { print $2; exit }' \
    /usr/share/doc/mingw-w64-common/copyright)
  [ -n "$record" ] || fail "Debian's record of mingw-w64 gives its files no licence"
  notice=$(tr -s ' \n' '  ' <doc/windows/NOTICES-mingw-w64.txt |
    grep -oE "the project's own licence, the Zope Public License [0-9.]+" | sed 's/.* /ZPL-/')
  assert_equal "$notice" "$record"
}

@test "the notices name each of io.h's inline functions that the Windows search calls" {
  local inline named name count=0
  inline=$(sed -nE 's/^ *__CRT_INLINE [^(]* __cdecl ([_a-z0-9]+)\(.*/\1/p' /usr/share/mingw-w64/include/io.h)
  named=$(tr -s ' \n' '  ' <doc/windows/NOTICES-mingw-w64.txt |
    grep -oE 'the inline [^,;]* of the header io\.h')
  for name in $(grep -oE '\b_[a-z0-9]+\b' src/dir_search_win32.cpp | sort -u); do
    grep -qx -- "$name" <<<"$inline" || continue
    count=$((count + 1))
    grep -qw -- "$name" <<<"$named" || fail "the notices do not name io.h's inline $name"
  done
  [ "$count" -ge 2 ] || fail "the Windows search calls $count of io.h's inline functions, not the 2 it did"
}

# wrong_rules FILE LEAST: each rule of FILE that underlines no heading, or
# one longer than itself, and FILE's count of headings where it is under LEAST.
wrong_rules() {
  awk -v least="$2" '{ sub(/\r$/, ""); sub(/^\357\273\277/, "") }
    /^(---+|===+)$/ { rules++
      if (prev ~ /^ *$/ || length(prev) > length($0)) print FILENAME ":" FNR ": under \047" prev "\047" }
    { prev = $0 } END { if (rules < least) print FILENAME ": " rules + 0 " headings" }' "$1"
}

@test "each build's notices say that listdir.exe is listdir's own code, under the MIT licence of LICENSE.txt" {
  local file
  grep -qx 'MIT License' LICENSE || fail "LICENSE is not the MIT licence: $(head -n 1 LICENSE)"
  for file in doc/windows/NOTICES-mingw-w64.txt doc/windows/NOTICES-msvc.txt; do
    [[ $(tr -s ' \r\n' '   ' <"$file") == *"listdir.exe is listdir's own code (MIT licence, see LICENSE.txt) linked with "* ]] ||
      fail "$file does not say whose code listdir.exe is"
  done
}

@test "each rule in the ZIP's README and notices underlines a heading no longer than itself" {
  # The notices of Visual Studio's build too, which no build here makes;
  # each file with at least as many headings as it had.
  local file least made_up=$BATS_TEST_TMPDIR/made-up.txt
  while read -r file least; do
    run wrong_rules "$file" "$least"
    assert_output ''
  done <<'EOF'
build-win/README.txt 3
build-win/NOTICES.txt 3
doc/windows/NOTICES-msvc.txt 1
EOF
  # A made-up file of a heading underlined, a rule under nothing and one
  # shorter than its heading: the two are found, and too few headings.
  printf 'Heading\r\n-------\r\n\r\n-----\r\nA longer heading\r\n===\r\n' >"$made_up"
  run wrong_rules "$made_up" 4
  assert_output "$made_up:4: under ''
$made_up:6: under 'A longer heading'
$made_up: 3 headings"
}

# No PowerShell runs here: these lines were read against its documentation
# (New-Item, Copy-Item, and .NET's Environment), each parameter named where
# a position would take it for another. A change to them is read again.
@test "the README's PowerShell lines are the ones read against PowerShell's documentation" {
  run bash -c "tr -d '\r' <doc/windows/README.txt | sed -n '/in PowerShell:\$/,/^Consoles/p'"
  assert_output - <<'END'
Or, in PowerShell:

    $dir = "$env:LOCALAPPDATA\Programs\listdir"
    New-Item -ItemType Directory -Force $dir | Out-Null
    Copy-Item .\listdir.exe $dir
    [Environment]::SetEnvironmentVariable('Path',
        [Environment]::GetEnvironmentVariable('Path', 'User') + ";$dir", 'User')

Consoles opened after that find listdir by name.
END
  run bash -c "tr -d '\r' <doc/windows/README.txt | sed -n '/^PowerShell [0-9.]* and later/,/failure\.txt/p'"
  assert_output - <<'END'
PowerShell 7.4 and later pass a program's bytes on as they are, through >
and | alike. Windows PowerShell 5.1, the one that comes with Windows,
reads what a program prints as text in the console's code page and writes
it out again in its own encoding, so its > and | do not keep listdir's
bytes. To keep them there, let cmd redirect:

    PS C:\Users\Public> cmd /c 'listdir C:\Users\Public\missing > failure.txt'
END
}

@test "the README's path limits are those that the path limit cases prove under wine" {
  local readme cases
  readme=$(tr -s ' \r\n' '   ' <doc/windows/README.txt |
    grep -oE 'a folder path of up to [0-9]+ characters|a path of more than [0-9]+ bytes lists' |
    grep -oE '[0-9]+' | xargs)
  cases=$(grep -oE 'Case\{[0-9]+, true\}|folder\.size\(\), [0-9]+u' tests/windows_path_limit_test.cpp |
    grep -oE '[0-9]+' | xargs)
  [ -n "$readme" ] || fail "the README gives no path limit"
  assert_equal "$readme" "$(xargs -n 1 <<<"$cases" | sort -n | xargs)"
}

@test "the README's exit statuses are the man page's" {
  local readme page
  readme=$(tr -d '\r' <doc/windows/README.txt | sed -n '/^Exit status$/,/^What the bytes are$/p' |
    sed -nE 's/^([0-9]+) ((after|when) [a-z]+ [a-z]+ [a-z]+).*/\1 \2/p')
  page=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } /^\.SH/ { on = 0 }
    on && /^\.B [0-9]+$/ { status = $2; getline; gsub(/[,.:]/, ""); print status, $1, $2, $3, $4 }' \
    doc/listdir.1.in)
  [ -n "$page" ] || fail "the man page gives no exit status"
  assert_equal "$readme" "$page"
}

@test "the error numbers that the README gives are the C runtime's" {
  local number name count=0
  while read -r number name; do
    grep -qE "^#define $name $number\$" /usr/share/mingw-w64/include/errno.h ||
      fail "the README gives $number for $name"
    count=$((count + 1))
  done < <(tr -d '\r' <doc/windows/README.txt | tr -s ' \n' '  ' |
    grep -oE '[0-9]+ is E[A-Z]+' | sed 's/ is / /')
  [ "$count" -ge 3 ] || fail "the README gives $count error numbers, not the 3 or more it did"
}

@test "the code pages that the README shows bytes in are iconv's, and its chcp lines name them" {
  local text korean line page shown
  text=$(tr -d '\r' <doc/windows/README.txt | tr -s ' \n' '  ')
  # The failure line's Korean words, in the code page that the README names.
  korean=$(sed -nE 's/.*written as bytes of the Korean code page ([0-9]+), ([0-9A-F ]+) and ([0-9A-F ]+), .*/\1 \2 \3/p' <<<"$text")
  assert_equal "$korean" "949 $(printf 함수 | iconv -t CP949 | od -An -tx1 | tr a-f A-F | xargs) $(
    printf 실패 | iconv -t CP949 | od -An -tx1 | tr a-f A-F | xargs)"
  # Those bytes as a console in another code page shows them.
  while read -r page shown; do
    assert_equal "$shown" "$(printf '\xc7\xd4\xbc\xf6 _findfirst() [...] \xbd\xc7\xc6\xd0: 2' |
      iconv -f "CP$page" -t UTF-8)"
  done < <(tr -d '\r' <doc/windows/README.txt |
    sed -nE 's/^    code page ([0-9]+) \([A-Za-z]+\): +(.*)$/\1 \2/p')
  [[ $text == *"switch the console to code page 949 first (chcp 949)"* ]] ||
    fail "the README's chcp for the Korean words is not 949"
  # An accented name: its byte in the ANSI code page, as the OEM one shows it.
  line=$(grep -oE 'café\.txt is written as the bytes c a f [0-9A-F]{2} \. t x t, and code page [0-9]+ shows [0-9A-F]{2} as .:' <<<"$text")
  [ -n "$line" ] || fail "the README shows no accented name's bytes"
  [[ $line == *"c a f $(printf é | iconv -t CP1252 | od -An -tx1 | tr a-f A-F | xargs) ."* ]] ||
    fail "café.txt is not written so in code page 1252: $line"
  page=$(sed -E 's/.*and code page ([0-9]+) shows.*/\1/' <<<"$line")
  [[ $line == *"shows E9 as $(printf '\xe9' | iconv -f "CP$page" -t UTF-8):" ]] ||
    fail "code page $page does not show E9 so: $line"
  [[ $text == *"OEM code page instead ($page in the US, "* ]] ||
    fail "the OEM code page that the README names for the US is not $page, the one it shows"
  [[ $text == *"(1252 on Western Windows)"*"the ANSI code page first (chcp 1252)"* ]] ||
    fail "the README's chcp for accented names is not the ANSI code page that it names"
}

@test "under wine, the read error, path limit and ended search cases pass" {
  local case
  for case in WindowsReadError WindowsPathLimit.CountsCharactersNotBytes \
    WindowsPathLimit.EndsAtTwoHundredFiftySixCharacters DirSearch.HoldsNothingOnceEnded; do
    grep -q "$case.*Passed" "$BATS_FILE_TMPDIR/win.log" || fail "no $case passed under wine"
  done
}

@test "under wine, only the five cases that need a POSIX host skip" {
  run bash -c "sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' '$BATS_FILE_TMPDIR/win.log' |
    sort | xargs"
  assert_output "$(printf '%s ' FaultInjection.AFailedOutputStopsTheReading \
    FaultInjection.EachFailedCallIsToldOrEndsInTheFailureLine \
    Listdir.PrintsEveryLengthOfNameAndArgument Listdir.PrintsOddNamesWhole \
    Listdir.UsageWithoutAnyArgumentVector | sed 's/ $//')"
}

@test "the ZIP holds listdir.exe, LICENSE.txt, NOTICES.txt and README.txt" {
  unpack_zip
  run bash -c "cd '$unpacked' && ls | sort | xargs"
  assert_output "LICENSE.txt NOTICES.txt README.txt listdir.exe"
}

@test "the ZIP's texts end every line in CR LF, none in CR CR LF, and README.txt has a BOM" {
  unpack_zip
  local text
  for text in LICENSE.txt NOTICES.txt README.txt; do
    ! grep -nv $'\r$' "$unpacked/$text" || fail "$text has a line without CR LF"
    ! grep -n $'\r\r' "$unpacked/$text" || fail "$text has a line in CR CR LF"
  done
  [ "$(head -c 3 "$unpacked/README.txt" | od -An -tx1 | xargs)" = "ef bb bf" ] ||
    fail "README.txt has no UTF-8 byte order mark"
}

@test "the ZIP's listdir.exe lists a folder under wine" {
  unpack_zip
  local demo=$BATS_FILE_TMPDIR/zip-demo
  mkdir -p "$demo" && touch "$demo/a.txt"
  local windows="Z:$(printf '%s' "$demo" | tr / '\\')"
  build-win/wine "$unpacked/listdir.exe" "$windows" >"$BATS_FILE_TMPDIR/zip.out" </dev/null ||
    fail "listdir.exe failed: $(cat "$BATS_FILE_TMPDIR/zip.out")"
  printf '%s\\%s\r\n' "$windows" . "$windows" .. "$windows" a.txt |
    sort >"$BATS_FILE_TMPDIR/zip.expected"
  run bash -c "sort '$BATS_FILE_TMPDIR/zip.out' | diff - '$BATS_FILE_TMPDIR/zip.expected' | cat -A"
  assert_output ''
}

@test "the README's examples hold twice over one wine prefix, and once from the ZIP" {
  unpack_zip
  run doc_run CONTRIBUTING.md '.ci/check-windows-readme build-win/'
  assert_success
  run doc_run CONTRIBUTING.md '.ci/check-windows-readme build-win/'
  assert_success
  run .ci/check-windows-readme "$unpacked/README.txt" "$unpacked/listdir.exe" build-win/wine
  assert_success
}

@test "the README's examples are compared: an example that listdir.exe does not print fails" {
  local readme=$BATS_TEST_TMPDIR/README.txt
  # One line of the first example's output changed, in an otherwise whole README.
  sed 's/^    C:\\Users\\Public\\demo\\notes\.txt\r\?$/    C:\\Users\\Public\\demo\\other.txt\r/' \
    build-win/README.txt >"$readme"
  ! cmp -s "$readme" build-win/README.txt || fail "the README's example was not changed"
  run .ci/check-windows-readme "$readme" build-win/listdir.exe build-win/wine
  assert_failure
  assert_output --partial 'prints otherwise'
}

@test "the README's failure lines are each under their command: one without it fails" {
  local readme=$BATS_TEST_TMPDIR/README.txt
  grep -v '^    C:\\Users\\Public> listdir C:\\Users\\Public\\d\*' build-win/README.txt >"$readme"
  ! cmp -s "$readme" build-win/README.txt || fail "the README's example was not changed"
  run .ci/check-windows-readme "$readme" build-win/listdir.exe build-win/wine
  assert_failure
  assert_output --partial 'a failure line without its command: 함수 _findfirst() [C:\Users\Public\d*\*.*]'
}

@test "a Windows cross build without GoogleTest's sources says to give -DLISTDIR_GTEST_SOURCE_DIR" {
  run cmake -S . -B "$BATS_FILE_TMPDIR/build-win-nogtest" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
  assert_success
  # CMake wraps its warnings' lines.
  output=$(tr -s ' \n' '  ' <<<"$output")
  assert_output --partial \
    "GoogleTest not found (Debian: libgtest-dev; a cross build: -DLISTDIR_GTEST_SOURCE_DIR=/usr/src/"
}

@test "the README's Windows lines install what they need and make the ZIP" {
  run doc_packages README.md 'g++-mingw-w64-x86-64-posix wine64 googletest'
  assert_success
  rm -f "$zip"
  run doc_run README.md 'cmake --preset win && cmake --build --preset win && (cd build-win'
  assert_success
  [ -f "$zip" ] || fail "the README's line made no $zip: $output"
}
