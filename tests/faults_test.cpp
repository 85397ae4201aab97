// SPDX-License-Identifier: MIT
// The tool under output that cannot be written, on every platform; the
// faults that only POSIX can make are in posix_faults_test.cpp.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

TEST(Faults, OutputThatCannotBeWrittenIsAFailure) {
  TempDir fixture;
  const std::string dir = fixture.add_dir("dir");
  fixture.add_file("dir/a");
  const std::string big = fixture.add_dir_of_files("big", 5000);  // more than one buffer of lines
  struct Case {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
    int error;
  };
  RunOptions broken_pipe{StdoutTo::kBrokenPipe};
  broken_pipe.ignore_sigpipe = true;  // POSIX: so that the write fails
  const Case cases[] = {
      {"usage to a full disk", {}, {StdoutTo::kDevFull}, ENOSPC},
      {"failure line to a full disk", {dir + "/missing"}, {StdoutTo::kDevFull}, ENOSPC},
      {"short listing to a full disk", {dir}, {StdoutTo::kDevFull}, ENOSPC},
      {"long listing to a full disk", {big}, {StdoutTo::kDevFull}, ENOSPC},
      {"usage to a closed stdout", {}, {StdoutTo::kClosed}, EBADF},
      {"failure line to a closed stdout", {dir + "/missing"}, {StdoutTo::kClosed}, EBADF},
      {"listing to a closed stdout", {big}, {StdoutTo::kClosed}, EBADF},
      {"usage to a broken pipe", {}, broken_pipe, tool_platform().broken_pipe_error},
      {"failure line to a broken pipe",
       {dir + "/missing"},
       broken_pipe,
       tool_platform().broken_pipe_error},
      {"listing to a broken pipe", {big}, broken_pipe, tool_platform().broken_pipe_error},
  };
  for (const Case& c : cases) {
    if (c.options.stdout_to == StdoutTo::kDevFull && tool_platform().windows) {
      continue;  // Windows has no such device; the broken pipe stands in
    }
    SCOPED_TRACE(c.name);
    const ToolRun run = run_listdir(c.args, c.options);
    EXPECT_EQ(run.err, told("write", c.error));
    EXPECT_EQ(run.exit_status, 1);
  }
}
