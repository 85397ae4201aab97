// SPDX-License-Identifier: MIT
// A read error part way through a listing on Windows: a build of the tool
// whose _findnext64 fails on demand (findnext_fault_win32.cpp) against
// listdir.exe itself on the same folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

// The first `count` lines of `out`, CR LF included.
std::string first_lines(const std::string& out, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) {
    end = out.find("\r\n", end) + 2;
  }
  return out.substr(0, end);
}

}  // namespace

TEST(WindowsReadError, IsToldAfterTheLinesBeforeIt) {
  TempDir fixture;
  const std::string dir = fixture.add_dir("dir");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    fixture.add_file(std::string("dir/") + name);
  }
  const std::string win_dir = windows_path(dir);
  const ToolRun whole = run_listdir({win_dir});
  ASSERT_EQ(whole.exit_status, 0);
  ASSERT_EQ(whole.out, listing(win_dir, {".", "..", "a.txt", "b.txt", "c.txt", "d.txt"}, "\r\n"))
      << "the fixture lists in another order under this wine";

  struct Case {
    const char* name;
    int succeeds;  // further entries before the failing call
    int error;     // what the failing call sets errno to; -1, nothing
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"EIO at the second entry", 0, EIO, "listdir: read error: Input/output error\r\n", 1},
      {"EACCES at the fourth entry", 2, EACCES, "listdir: read error: Permission denied\r\n", 1},
      // The runtime marks the end of the entries with ENOENT.
      {"ENOENT at the fourth entry", 2, ENOENT, "", 0},
      {"a failure without a number", 2, 0, "", 0},
      // The calls before it left EINVAL behind, which is not this failure's.
      {"a failure that sets no number, after calls that left one", 2, -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions failing;
    failing.environment = {{"LISTDIR_FINDNEXT_SUCCEEDS", std::to_string(c.succeeds)}};
    if (c.error >= 0) {
      failing.environment.push_back({"LISTDIR_FINDNEXT_ERRNO", std::to_string(c.error)});
    } else {
      failing.environment.push_back({"LISTDIR_FINDNEXT_LEAVES", std::to_string(EINVAL)});
    }
    const ToolRun run = run_program(LISTDIR_READ_FAULT_BINARY, {"listdir", win_dir}, failing);
    EXPECT_EQ(run.out, first_lines(whole.out, c.succeeds + 1));
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.status);
  }
}
