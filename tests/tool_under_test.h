// SPDX-License-Identifier: MIT
// The built tool that the end-to-end tests run: listdir itself, or
// listdir.exe under wine, where a few of the expected bytes differ.

#ifndef LISTDIR_TESTS_TOOL_UNDER_TEST_H_
#define LISTDIR_TESTS_TOOL_UNDER_TEST_H_

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "run_tool.h"

// LISTDIR_BINARY is the tool; LISTDIR_WINE is the wine that runs it, or "".
struct ToolPlatform {
  bool windows;
  // The Windows runtime's text mode ends each line with CR LF.
  std::string newline;
  // The error number for a plain file given as the directory: the Windows
  // runtime gives EINVAL where POSIX gives ENOTDIR.
  int file_as_directory_error;
};

inline const ToolPlatform& tool_platform() {
  static const ToolPlatform platform = std::string(LISTDIR_WINE).empty()
                                           ? ToolPlatform{false, "\n", ENOTDIR}
                                           : ToolPlatform{true, "\r\n", EINVAL};
  return platform;
}

// The Windows form of a path on wine's drive Z:, which maps the root.
inline std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The program name that the tool's usage line shows when run as the tests
// run it: wine hands on the Windows path of the executable.
inline std::string tool_program_name() {
  return tool_platform().windows ? windows_path(LISTDIR_BINARY) : "listdir";
}

// Runs the tool with `args` after its program name; under wine, the
// executable is wine's first argument.
inline ToolRun run_listdir(const std::vector<std::string>& args, const RunOptions& options = {}) {
  const bool wine = tool_platform().windows;
  std::vector<std::string> argv{wine ? LISTDIR_WINE : "listdir"};
  if (wine) {
    argv.emplace_back(LISTDIR_BINARY);
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(wine ? LISTDIR_WINE : LISTDIR_BINARY, argv, options);
}

#endif  // LISTDIR_TESTS_TOOL_UNDER_TEST_H_
