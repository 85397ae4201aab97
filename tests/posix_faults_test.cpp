// SPDX-License-Identifier: MIT
// The tool under faults that only POSIX can make: a short write at a file
// size limit, a reader that goes away while SIGPIPE keeps its default, a
// directory it may not read or that vanishes while it is listed, and a
// listing in the directory's own order.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

TEST(PosixFaults, AShortWriteIsAFailure) {
  TempDir fixture;
  const std::string big = fixture.add_dir_of_files("big", 5000);
  RunOptions limited;
  limited.file_size_limit = 100000;  // past the first write, inside the second
  const ToolRun run = run_listdir({big}, limited);
  EXPECT_TRUE(run.out == listing(big, names_in_read_order(big)).substr(0, 100000));
  EXPECT_EQ(run.err, told("write", EFBIG));
  EXPECT_EQ(run.exit_status, 1);
}

TEST(PosixFaults, AReaderThatGoesAwayEndsTheListingAtOnce) {
  TempDir fixture;
  const std::string big = fixture.add_dir_of_files("big", 20000);
  const std::string first_line = big + "\\" + names_in_read_order(big).front() + "\n";

  const auto close_at_once = [] { return false; };

  // SIGPIPE keeps its default action: the tool ends with it, silently.
  const ToolRun killed = run_listdir_piped({big}, {}, close_at_once);
  EXPECT_EQ(killed.out, first_line);
  EXPECT_EQ(killed.signal, SIGPIPE);
  EXPECT_EQ(killed.err, "");

  // Where SIGPIPE is ignored, the broken pipe is a write error.
  RunOptions ignoring;
  ignoring.ignore_sigpipe = true;
  const ToolRun reported = run_listdir_piped({big}, ignoring, close_at_once);
  EXPECT_EQ(reported.out, first_line);
  EXPECT_EQ(reported.exit_status, 1);
  EXPECT_EQ(reported.err, told("write", EPIPE));
}

TEST(PosixFaults, ADirectoryRemovedWhileListedEndsTheListing) {
  TempDir fixture;
  const std::string big = fixture.add_dir_of_files("big", 20000);
  const ToolRun run = run_listdir_piped({big}, {}, [&] {
    std::filesystem::remove_all(big);
    return true;
  });
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Whatever was listed before the end is whole lines of the directory.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  std::size_t line_start = 0;
  while (line_start < run.out.size()) {
    const std::size_t line_end = run.out.find('\n', line_start);
    ASSERT_EQ(run.out.compare(line_start, big.size() + 1, big + "\\"), 0);
    line_start = line_end + 1;
  }
}

TEST(PosixFaults, AHundredThousandEntriesAreListedWhole) {
  TempDir fixture;
  const std::string big = fixture.add_dir_of_files("big", 100000);
  const ToolRun run = run_listdir({big});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == listing(big, names_in_read_order(big)));  // too large to print
}

TEST(PosixFaults, ADirectoryWithoutReadPermissionGivesEacces) {
  TempDir fixture;
  const std::string locked = fixture.add_dir("locked");
  fixture.add_file("locked/inside");
  ASSERT_EQ(chmod(locked.c_str(), 0300), 0);  // may be entered, not read

  ToolCommand command = tool_command({"listdir", locked});
  if (geteuid() == 0) {
    // Root reads every directory: run as nobody, with a copy of the tool
    // that nobody may run.
    ASSERT_EQ(chmod(fixture.path().c_str(), 0755), 0);
    const std::string copy = fixture.path() + "/listdir";
    std::filesystem::copy_file(LISTDIR_BINARY, copy);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    command = tool_command({"listdir", locked}, copy);
    command.argv.front() = command.program;
    command.argv.insert(command.argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    command.program = "/usr/bin/setpriv";
  }
  const ToolRun run = run_program(command.program, command.argv);
  EXPECT_EQ(run.out, failure_line(locked + "\\*.*", EACCES));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// A FIFO would block an open until some writer came: the tool opens the
// path as a directory only, and tells at once that it is none.
TEST(PosixFaults, AFifoIsNoDirectoryAndBlocksNothing) {
  TempDir fixture;
  const std::string fifo = fixture.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions limited;
  limited.time_limit_seconds = 20;
  for (const std::string& path : {fifo, fifo + "\\"}) {
    SCOPED_TRACE(path);
    const ToolRun run = run_listdir({path}, limited);
    EXPECT_EQ(run.signal, 0) << "the tool blocked on the FIFO";
    EXPECT_EQ(run.out, failure_line(path + "\\*.*", ENOTDIR));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}
