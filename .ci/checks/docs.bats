#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: README.md and CONTRIBUTING.md read in one pass and paste as they
# stand: the README's first screen shows a run and its output, the test
# command and every install; no line runs past 100 characters outside
# tables, no sentence past 40 words; no build command needs a command
# substitution; no pasted apt line waits for an answer that the next
# pasted line would give; an install line ends its block, as apt's dpkg
# would read the lines pasted after it; and apt-get update comes once,
# before the first install; each build's part installs what its preset
# builds with (GoogleTest's sources, zig, MinGW); the CMake that the README
# names is the one that every CMakeLists.txt and preset file asks for,
# and reads each preset file's schema, as CMake's manual tells; the
# Visual Studio lines name the windows presets' folder, configuration,
# triplet and generator (read only, for want of MSVC here); CONTRIBUTING gives every
# check a row and its line;
# `cmake --list-presets`, which CONTRIBUTING names, says what each build is,
# and `ctest --list-presets` what each test preset runs; each zig build's
# description names its machine and C library, the benchmark's too, and a
# build's description that names its build type or warnings as errors is
# true of it.
# Needs: python3 cmake. Takes: a second.
# Run alone: bats .ci/checks/docs.bats

setup_file() {
  load helper
  needs_packages python3 cmake
}

setup() { load helper; }

# prose FILE: the lines of FILE outside code blocks and tables.
prose() { awk '/^ *```/ { code = !code; next } !code && !/^\|/' "$1"; }
# commands FILE: the lines of FILE's sh blocks.
commands() { awk '/^ *```sh$/ { sh = 1; next } /^ *```/ { sh = 0 } sh' "$1"; }

@test "the README's first screen shows a run of listdir and what it prints" {
  run head -n 60 README.md
  assert_line --partial "&& build/listdir demo"
  local line
  for line in 'demo\src' 'demo\.' 'demo\README' 'demo\notes.txt' 'demo\..'; do
    assert_line "$line"
  done
}

@test "the README's first screen names the test command and every install" {
  run head -n 60 README.md
  assert_line --partial '&& ctest --test-dir build'
  local install
  for install in '.deb' 'RPM' 'tarball' 'listdir-VERSION-win64.zip' 'from source'; do
    assert_output --partial "$install"
  done
}

@test "no line runs past 100 characters, except in tables" {
  run awk 'length > 100 && !/^\|/ { print FILENAME ":" FNR ": " $0 }' README.md CONTRIBUTING.md
  assert_output ''
}

@test "no prose sentence runs past 40 words" {
  local file
  for file in README.md CONTRIBUTING.md; do
    run python3 -c '
import re, sys
text = sys.stdin.read()
sentences = 0
for block in re.split(r"\n\s*\n|\n\s*(?:[-*]|\d+\.) ", text):
    for sentence in re.split(r"(?<=[.!?:;])\s+(?=[A-Z`\"(])", " ".join(block.split())):
        sentences += len(sentence.split()) > 0
        if len(sentence.split()) > 40:
            print(len(sentence.split()), "words:", sentence)
if sentences < 10:
    print("only", sentences, "sentences read")
' < <(prose "$file")
    assert_output ''
  done
}

@test "no build command needs a command substitution" {
  local file
  for file in README.md CONTRIBUTING.md; do
    commands "$file" | grep -q '^cmake ' || fail "no cmake command read in $file"
  done
  run grep -h cmake < <(commands README.md; commands CONTRIBUTING.md)
  refute_output --partial '$('
}

@test "every pasted apt line installs without asking" {
  local apt
  apt=$(grep -hE 'apt(-get)? (install|remove)' README.md CONTRIBUTING.md) || fail "no apt line read"
  run grep -vE 'apt(-get)? (install|remove) -y ' <<<"$apt"
  assert_output ''
}

@test "an install line ends its block, so that no pasted line after it is read by apt" {
  local file
  for file in README.md CONTRIBUTING.md; do
    run awk '/^ *```sh$/ { sh = 1; next } /^ *```/ { sh = install = 0; next } !sh { next }
      install { print FILENAME ":" FNR ": a line after an install: " $0; install = 0 }
      /apt(-get)? install / { install = 1 }' "$file"
    assert_output ''
  done
}

@test "each document runs apt-get update once, before its first install" {
  local file
  for file in README.md CONTRIBUTING.md; do
    run awk -v file="$file" '/apt-get update/ { updates++ }
      /apt(-get)? install / && !updates { print file ": an install before apt-get update: " $0 }
      END { if (updates != 1) print file ": apt-get update " updates + 0 " times, not once" }' \
      <(commands "$file")
    assert_output ''
  done
}

@test "each document says to drop sudo as root before its first sudo line" {
  local file first note
  for file in README.md CONTRIBUTING.md; do
    first=$(grep -n 'sudo ' "$file" | grep -v 'Drop `sudo`' | head -n 1 | cut -d: -f1)
    note=$(grep -n 'Drop `sudo` where you are root' "$file" | head -n 1 | cut -d: -f1)
    [ -n "$note" ] && [ "$note" -lt "$first" ] || fail "$file: sudo on line $first, no note before it"
  done
}

@test "each build's part installs, in its own lines, what its preset builds with" {
  # A part is a heading or a bold paragraph, and what follows it up to the
  # next. Its preset needs Debian's googletest where it builds GoogleTest's
  # sources, npm and openssl where it builds with zig (which .ci/fetch-zig
  # fetches), MinGW's g++ where it builds with MinGW.
  run python3 - README.md CONTRIBUTING.md <<'EOF'
import json, re, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
def setting(name, get):
    value = get(presets[name])
    parents = presets[name].get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        value = value if value is not None else setting(parent, get)
    return value
def needs(name):
    packages = set()
    gtest = setting(name, lambda p: p.get("cacheVariables", {}).get("LISTDIR_GTEST_SOURCE_DIR"))
    if gtest == "/usr/src/googletest":
        packages.add("googletest")
    toolchain = setting(name, lambda p: p.get("toolchainFile")) or ""
    if toolchain.endswith("/cmake/zig.cmake"):
        packages |= {"npm", "openssl"}
    if toolchain.endswith("/cmake/mingw-w64.cmake"):
        packages.add("g++-mingw-w64-x86-64-posix")
    return packages
for document in sys.argv[1:]:
    sh = False
    installed = set()
    configured = 0
    for number, line in enumerate(open(document, encoding="utf-8"), 1):
        if re.match(r" *```", line):
            sh = re.match(r" *```sh$", line) is not None
        elif not sh and re.match(r"(#|\*\*|- \*\*)", line):
            installed = set()
        elif sh and re.search(r"apt(-get)? install ", line):
            installed |= set(re.search(r"install -y (.*)", line).group(1).split())
        elif sh:
            for name in re.findall(r"cmake --preset ([^ )]+)", line):
                if name in presets:
                    configured += 1
                    missing = sorted(needs(name) - installed)
                    if missing:
                        print(f"{document}:{number}: the part of {name} installs no {' '.join(missing)}")
    if configured == 0:
        print(f"{document}: no preset configured")
EOF
  assert_success
  assert_output ''
}

@test "the CMake that the README names is the least that every CMakeLists.txt and preset file asks, and reads the preset files" {
  local named file asked schema reader
  named=$(grep -oE 'CMake [0-9]+\.[0-9]+ or later' README.md | head -n 1 | cut -d ' ' -f 2)
  [ -n "$named" ] || fail "README.md names no CMake as the least"
  for file in $(git ls-files '*CMakeLists.txt'); do
    asked=$(sed -nE 's/^cmake_minimum_required\(VERSION ([0-9.]+)\)$/\1/p' "$file")
    [ -z "$asked" ] || [ "$asked" = "$named" ] || fail "$file asks for CMake $asked, not $named"
  done
  for file in $(git ls-files '*CMakePresets.json'); do
    read -r asked schema < <(python3 -c 'import json, sys
presets = json.load(open(sys.argv[1]))
need = presets["cmakeMinimumRequired"]
print("%d.%d" % (need["major"], need["minor"]), presets["version"])' "$file")
    [ "$asked" = "$named" ] || fail "$file asks for CMake $asked, not $named"
    # The first CMake that reads the file's schema, as CMake's own manual
    # of presets tells it.
    reader=$(cmake --help-manual cmake-presets |
      awk -v schema="\`\`$schema\`\`" '$1 == schema { found = 1; next }
        found && /versionadded::/ { print $NF; exit }')
    [ -n "$reader" ] || fail "CMake's manual of presets tells no schema $schema"
    [ "$(printf '%s\n' "$reader" "$named" | sort -V | tail -n 1)" = "$named" ] ||
      fail "$file is of schema $schema, which CMake reads from $reader on, not $named"
  done
}

# No MSVC runs here, so the Visual Studio lines are read against the windows
# presets, which a Visual Studio build takes as they stand.
@test "the README's Visual Studio lines name the windows presets' folder, configuration, triplet and generator" {
  run python3 - <<'PY'
import json, re
presets = json.load(open("CMakePresets.json"))
def preset(kind, name="windows"):
    return next(p for p in presets[kind] if p["name"] == name)
folder = preset("configurePresets")["binaryDir"].replace("${sourceDir}/", "")
triplet = preset("configurePresets")["cacheVariables"]["VCPKG_TARGET_TRIPLET"]
built, tested = preset("buildPresets")["configuration"], preset("testPresets")["configuration"]
readme = open("README.md").read()
ides = {"2017": 15, "2019": 16, "2022": 17}
block = re.search(r"```bat\n(.*?)```", readme, re.S).group(1).splitlines()
wanted = {
    "the block's lines": (block, ["cmake --preset windows", "cmake --build --preset windows",
                                  "ctest --preset windows", f"cd {folder} && cpack -C {built} -G ZIP"]),
    "the folder": (re.findall(r"builds into `([^`]+)`", readme), [folder]),
    "the tested tool": (re.findall(r"tests against `([^`]+)`", readme),
                        [f"{folder}\\{tested}\\listdir.exe"]),
    "the triplet": (re.findall(r"triplet `([^`]+)`", readme), [triplet]),
    # Visual Studio's generators name its version and its year.
    "the generator": ([f"Visual Studio {ides[year]} {year}"
                       for year in re.findall(r"With Visual Studio (\d{4}),", readme)],
                      [preset("configurePresets")["generator"]]),
}
wrong = [f"{what}: {said} where the presets give {right}"
         for what, (said, right) in wanted.items() if said != right]
print("\n".join(wrong))
raise SystemExit(1 if wrong else 0)
PY
  assert_success
}

@test "CONTRIBUTING gives each check a row of its table and its line, and no check that is not there" {
  local checks rows lines
  checks=$(git ls-files '.ci/checks/*.bats' | sed 's|.*/||; s|\.bats$||' | sort)
  rows=$(sed -n 's/^| `\([a-z-]*\)` | .*/\1/p' CONTRIBUTING.md | sort)
  lines=$(commands CONTRIBUTING.md | sed -n 's|^sudo bats \.ci/checks/\([a-z-]*\)\.bats$|\1|p' | sort)
  assert_equal "$rows" "$checks"
  assert_equal "$lines" "$checks"
}


@test "CONTRIBUTING installs bats and the libraries that the checks load before its first command that runs a check" {
  local commands first installed package
  commands=$(commands CONTRIBUTING.md)
  first=$(grep -nE '^(sudo )?(\.ci/run|bats )' <<<"$commands" | head -n 1 | cut -d: -f1)
  [ -n "$first" ] || fail "CONTRIBUTING runs no check"
  installed=$(head -n "$first" <<<"$commands" | grep 'apt-get install' | tr -s ' ' '\n')
  for package in bats $(sed -n 's/^bats_load_library //p' .ci/checks/helper.bash); do
    grep -qx -- "$package" <<<"$installed" ||
      fail "CONTRIBUTING installs no $package before: $(sed -n "${first}p" <<<"$commands")"
  done
}

@test "CONTRIBUTING's list of the builds says what each one is" {
  grep -q '`cmake --list-presets` lists them' CONTRIBUTING.md ||
    fail "CONTRIBUTING no longer names cmake --list-presets"
  run cmake --list-presets
  assert_success
  assert_line --regexp '^  "default" +- .'
  refute_line --regexp '^  "[^"]*" *$'
  # And each test preset, which ctest lists, says what it runs.
  run ctest --list-presets
  assert_success
  assert_line --regexp '^  "default" +- .'
  refute_line --regexp '^  "[^"]*" *$'
}

@test "a build's description that names its build type, or warnings as errors, is true of it" {
  run python3 - CMakePresets.json bench/CMakePresets.json <<'EOF'
import json, re, sys
described = 0
for file in sys.argv[1:]:
    presets = {p["name"]: p for p in json.load(open(file))["configurePresets"]}
    def setting(preset, variable):
        value = preset.get("cacheVariables", {}).get(variable)
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            value = value if value is not None else setting(presets[parent], variable)
        return value
    for name, preset in presets.items():
        text = preset.get("displayName", "")
        named = re.search(r"\b(Release|Debug|RelWithDebInfo|MinSizeRel|None) build\b", text)
        if named:
            described += 1
            if named.group(1) != setting(preset, "CMAKE_BUILD_TYPE"):
                print(f"{file}: {name}, a {setting(preset, 'CMAKE_BUILD_TYPE')} build, is described as: {text}")
        if "warnings as errors" in text:
            described += 1
            if setting(preset, "LISTDIR_WERROR") != "ON":
                print(f"{file}: {name}, without LISTDIR_WERROR, is described as: {text}")
if described < 3:
    print(f"only {described} build types or warnings described")
EOF
  assert_success
  assert_output ''
}

@test "each zig build's description names its machine and C library, in the benchmark's presets too" {
  # The words that the presets use for each of zig's machines and C libraries.
  run python3 - CMakePresets.json bench/CMakePresets.json <<'EOF'
import json, re, sys
machines = {"x86_64": "x86_64", "aarch64": "aarch64", "x86": "32-bit x86", "arm": "32-bit ARMv7",
            "riscv64": "riscv64", "powerpc64le": "ppc64le", "powerpc64": "ppc64, big-endian",
            "mips64el": "mips64el"}
described = 0
for file in sys.argv[1:]:
    presets = {p["name"]: p for p in json.load(open(file))["configurePresets"]}
    def target(preset):
        value = preset.get("cacheVariables", {}).get("LISTDIR_ZIG_TARGET")
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            value = value if value is not None else target(presets[parent])
        return value
    for name, preset in presets.items():
        zig = target(preset)
        if preset.get("hidden") or zig is None:
            continue
        machine, system = zig.split("-", 1)
        if system == "macos":
            words = ["macOS", "arm64" if machine == "aarch64" else machines[machine]]
        elif system.startswith("linux-musl"):
            words = ["musl", machines[machine]]
        else:
            words = ["glibc " + re.fullmatch(r"linux-gnu\.([0-9.]+)", system).group(1), machines[machine]]
        text = preset.get("displayName", "")
        others = [word for word in machines.values() if word not in words[1] and word in text]
        described += 1
        if not all(re.search(r"(^|[ (])" + re.escape(word) + r"([ ,)'']|$)", text) for word in words) or others:
            print(f"{file}: {name} ({zig}) is described as: {text}")
if described < 2:
    print(f"only {described} zig builds described")
EOF
  assert_success
  assert_output ''
}
