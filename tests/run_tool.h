// SPDX-License-Identifier: MIT
// Runs a program as the tests see the tool: a child process with a given
// argument vector and standard output aimed somewhere, its output and exit
// taken whole. One implementation per platform: run_tool_posix.cpp and
// run_tool_win32.cpp.

#ifndef LISTDIR_TESTS_RUN_TOOL_H_
#define LISTDIR_TESTS_RUN_TOOL_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class StdoutTo {
  kCapture,
  kDevFull,     // POSIX only: every write fails with ENOSPC
  kClosed,      // no standard output at all
  kBrokenPipe,  // a pipe whose reader is gone before the child starts
};

struct ToolRun {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when a signal ended the child.
  int signal = 0;
};

struct RunOptions {
  StdoutTo stdout_to = StdoutTo::kCapture;
  // POSIX: SIGPIPE ignored in the child, so that a broken pipe is a write
  // error rather than the end of the child.
  bool ignore_sigpipe = false;
  // POSIX: when not 0, the child may write files only this large, and a
  // write past it comes up short instead of raising SIGXFSZ. Bounded by
  // default, so that a tool that runs away fails its case on a full
  // output, rather than fill the disk with it at the speed of writes.
  long file_size_limit = 256L * 1024 * 1024;
  // POSIX: when not 0, SIGALRM ends the child after this many seconds, so
  // that a tool that would block ends the case instead of the whole run.
  unsigned time_limit_seconds = 0;
  // Set in the child's environment, on top of the tests' own.
  std::vector<std::pair<std::string, std::string>> environment{};
};

// Runs `program` with `argv` as its whole argument vector, argv[0] included.
// On Windows the vector becomes a command line that the C runtime splits
// back into the same vector.
ToolRun run_program(const std::string& program, const std::vector<std::string>& argv,
                    const RunOptions& options = {});

// Runs `program` with standard output into a pipe (options.stdout_to
// aside). Once the first line has come, calls `after_first_line`: when it
// returns true the rest is read to the end, otherwise the pipe is closed at
// once, as `head -n 1` does. Then waits for the child.
ToolRun run_piped(const std::string& program, const std::vector<std::string>& argv,
                  const RunOptions& options, const std::function<bool()>& after_first_line);

#endif  // LISTDIR_TESTS_RUN_TOOL_H_
