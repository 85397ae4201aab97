#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
# Proves: the README's test command fails where GoogleTest is missing,
# because ctest finds no tests, rather than passing with none; and so does
# every test preset, as each says that finding none is an error; and each
# test preset shows a failing test's output, all that a CI log keeps of why;
# every build preset but the packagers' own (debian) treats warnings as
# errors, the Visual Studio one too, which no check here builds.
# Needs: g++, cmake, python3.
# Takes: about 1 minute.
# Run alone: bats .ci/checks/no-gtest.bats

setup_file() {
  load helper
  needs_packages g++ cmake python3
}

setup() { load helper; }

@test "the README's test command fails where GoogleTest is missing" {
  run cmake -S . -B build-nogtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  assert_success
  assert_output --partial "GoogleTest not found"
  # The folder's name alone changes: `cmake --build` stays an option.
  run doc_run README.md '&& ctest ' 's/\(^\| \)build\( \|\/\|$\)/\1build-nogtest\2/g'
  [ "$(grep -oE '[^ ]*build[^ ]*' <<<"${lines[0]}" | grep -vx -e --build -e build-nogtest)" = "" ] ||
    fail "the test command was not turned onto build-nogtest alone: ${lines[0]}"
  assert_failure
  assert_line --regexp '^failed with status [1-9]'
  assert_output --partial "No tests were found"
  assert_output --partial "Built target listdir"
}

@test "every test preset fails where it finds no test" {
  run python3 -c 'import json
for preset in json.load(open("CMakePresets.json"))["testPresets"]:
    if preset.get("execution", {}).get("noTestsAction") != "error":
        print(preset["name"], "passes with no test")'
  assert_success
  assert_output ""
}

@test "every test preset shows the output of a test that fails" {
  run python3 -c 'import json
for preset in json.load(open("CMakePresets.json"))["testPresets"]:
    if preset.get("output", {}).get("outputOnFailure") is not True:
        print(preset["name"], "hides why a test failed")'
  assert_success
  assert_output ""
}

@test "every build preset but debian's treats warnings as errors" {
  run python3 -c 'import json
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
def werror(preset):
    if "LISTDIR_WERROR" in preset.get("cacheVariables", {}):
        return preset["cacheVariables"]["LISTDIR_WERROR"]
    inherits = preset.get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        if werror(presets[parent]) is not None:
            return werror(presets[parent])
    return None
for name, preset in presets.items():
    if not preset.get("hidden") and (werror(preset) == "ON") != (name != "debian"):
        print(name, "takes LISTDIR_WERROR", werror(preset))'
  assert_success
  assert_output ""
}
