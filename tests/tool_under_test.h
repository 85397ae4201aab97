// SPDX-License-Identifier: MIT
// The built tool that the end-to-end tests run, LISTDIR_BINARY, under
// LISTDIR_TOOL_EMULATOR where that is set, and the few expected bytes that
// differ where it is a Windows build (LISTDIR_TOOL_ON_WINDOWS is 1).

#ifndef LISTDIR_TESTS_TOOL_UNDER_TEST_H_
#define LISTDIR_TESTS_TOOL_UNDER_TEST_H_

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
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
  // The error number of a path longer than the kernel takes, in the
  // numbering of the tool's machine (LISTDIR_TOOL_ENAMETOOLONG): MIPS has
  // its own.
  int name_too_long_error;
};

inline const ToolPlatform& tool_platform() {
  static const ToolPlatform platform =
      LISTDIR_TOOL_ON_WINDOWS
          ? ToolPlatform{true, "\r\n", EINVAL, EINVAL, ENOENT}
          : ToolPlatform{false, "\n", ENOTDIR, EPIPE, LISTDIR_TOOL_ENAMETOOLONG};
  return platform;
}

// The text of `error` as the tool's C library gives it: musl's texts are
// its own (LISTDIR_TOOL_MUSL is 1), for the numbers the cases make.
inline std::string tool_error_text(int error) {
  if (LISTDIR_TOOL_MUSL) {
    switch (error) {
      case EIO:
        return "I/O error";
      case EOVERFLOW:
        return "Value too large for data type";
      default:
        break;  // the rest read as glibc's do
    }
  }
  return std::strerror(error);
}

// The one line on standard error for a failed read or write.
inline std::string told(const std::string& failure, int error) {
  return "listdir: " + failure + " error: " + tool_error_text(error) + tool_platform().newline;
}

// The Windows form of a fixture's path: with backslashes, and on POSIX on
// the drive Z:, as wine maps the root there; POSIX takes "Z:" for a name.
inline std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return tool_platform().windows ? path : "Z:" + path;
}

// The program to start and its argument vector, for the tool at `binary`
// to see `argv` as its own. A build for another architecture runs under
// qemu-user (LISTDIR_TOOL_EMULATOR), whose -0 hands the tool its argv[0].
struct ToolCommand {
  std::string program;
  std::vector<std::string> argv;
};
inline ToolCommand tool_command(const std::vector<std::string>& argv,
                                const std::string& binary = LISTDIR_BINARY) {
  const std::string emulator = LISTDIR_TOOL_EMULATOR;
  if (emulator.empty()) {
    return {binary, argv};
  }
  std::vector<std::string> emulated{emulator, "-0", argv.empty() ? "" : argv.front(), binary};
  if (!argv.empty()) {
    emulated.insert(emulated.end(), argv.begin() + 1, argv.end());
  }
  return {emulator, emulated};
}

// Whether the tool runs under an emulator, which cannot pass it every
// argument vector nor be traced as the tool itself.
inline bool tool_is_emulated() { return !std::string(LISTDIR_TOOL_EMULATOR).empty(); }

// Runs the tool with `argv` as its whole argument vector.
inline ToolRun run_tool(const std::vector<std::string>& argv, const RunOptions& options = {}) {
  const ToolCommand command = tool_command(argv);
  return run_program(command.program, command.argv, options);
}

// The tool's argument vector for `args` after its program name, "listdir".
inline std::vector<std::string> listdir_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"listdir"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Runs the tool with `args` after its program name.
inline ToolRun run_listdir(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return run_tool(listdir_argv(args), options);
}

// run_piped() for the tool, with `args` after its program name.
inline ToolRun run_listdir_piped(const std::vector<std::string>& args, const RunOptions& options,
                                 const std::function<bool()>& after_first_line) {
  const ToolCommand command = tool_command(listdir_argv(args));
  return run_piped(command.program, command.argv, options, after_first_line);
}

#endif  // LISTDIR_TESTS_TOOL_UNDER_TEST_H_
