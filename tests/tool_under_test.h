// SPDX-License-Identifier: MIT
// The built tool that the end-to-end tests run, LISTDIR_BINARY, and the few
// expected bytes that differ where it is a Windows build
// (LISTDIR_TOOL_ON_WINDOWS is 1).

#ifndef LISTDIR_TESTS_TOOL_UNDER_TEST_H_
#define LISTDIR_TESTS_TOOL_UNDER_TEST_H_

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "run_tool.h"

struct ToolPlatform {
  bool windows;
  // The Windows runtime's text mode ends each line with CR LF.
  std::string newline;
  // The error number for a plain file given as the directory: the Windows
  // runtime gives EINVAL where POSIX gives ENOTDIR.
  int file_as_directory_error;
  // The error number of a write into a pipe whose reader is gone: the
  // Windows runtime has none for "the pipe is being closed", and gives
  // EINVAL.
  int broken_pipe_error;
};

inline const ToolPlatform& tool_platform() {
  static const ToolPlatform platform = LISTDIR_TOOL_ON_WINDOWS
                                           ? ToolPlatform{true, "\r\n", EINVAL, EINVAL}
                                           : ToolPlatform{false, "\n", ENOTDIR, EPIPE};
  return platform;
}

// The Windows form of a fixture's path: with backslashes, and on POSIX on
// the drive Z:, as wine maps the root there; POSIX takes "Z:" for a name.
inline std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return tool_platform().windows ? path : "Z:" + path;
}

// Runs the tool with `args` after its program name, "listdir".
inline ToolRun run_listdir(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> argv{"listdir"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(LISTDIR_BINARY, argv, options);
}

#endif  // LISTDIR_TESTS_TOOL_UNDER_TEST_H_
