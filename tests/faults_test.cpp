// The tool under faults: output that cannot be written, a reader that goes
// away, a directory it may not read or that vanishes while it is listed.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"

namespace {

ToolRun run_listdir(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> argv{"listdir"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(LISTDIR_BINARY, argv, options);
}

std::string write_error(int error) {
  return std::string("listdir: write error: ") + std::strerror(error) + "\n";
}

// A directory with `count` empty files.
std::string big_dir(const TempDir& fixture, int count) {
  const std::string dir = fixture.add_dir("big");
  for (int i = 0; i < count; ++i) {
    TempDir::touch(dir + "/file-with-a-longish-name-" + std::to_string(i));
  }
  return dir;
}

}  // namespace

TEST(Faults, OutputThatCannotBeWrittenIsAFailure) {
  TempDir fixture;
  const std::string dir = fixture.add_dir("dir");
  fixture.add_file("dir/a");
  const std::string big = big_dir(fixture, 5000);  // more than one buffer of lines
  struct Case {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
    int error;
  };
  const Case cases[] = {
      {"usage to a full disk", {}, {StdoutTo::kDevFull}, ENOSPC},
      {"failure line to a full disk", {dir + "/missing"}, {StdoutTo::kDevFull}, ENOSPC},
      {"short listing to a full disk", {dir}, {StdoutTo::kDevFull}, ENOSPC},
      {"long listing to a full disk", {big}, {StdoutTo::kDevFull}, ENOSPC},
      {"usage to a closed stdout", {}, {StdoutTo::kClosed}, EBADF},
      {"failure line to a closed stdout", {dir + "/missing"}, {StdoutTo::kClosed}, EBADF},
      {"listing to a closed stdout", {big}, {StdoutTo::kClosed}, EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = run_listdir(c.args, c.options);
    EXPECT_EQ(run.err, write_error(c.error));
    EXPECT_EQ(run.exit_status, 1);
  }
}

TEST(Faults, AReaderThatGoesAwayEndsTheListingAtOnce) {
  TempDir fixture;
  const std::string big = big_dir(fixture, 20000);
  const std::string first_line = big + "\\" + names_in_read_order(big).front() + "\n";

  // SIGPIPE keeps its default action: the tool ends with it, silently.
  const ToolRun killed = run_reading_one_line(LISTDIR_BINARY, {"listdir", big});
  EXPECT_EQ(killed.out, first_line);
  EXPECT_EQ(killed.signal, SIGPIPE);
  EXPECT_EQ(killed.err, "");

  // Where SIGPIPE is ignored, the broken pipe is a write error.
  RunOptions ignoring;
  ignoring.ignore_sigpipe = true;
  const ToolRun reported = run_reading_one_line(LISTDIR_BINARY, {"listdir", big}, ignoring);
  EXPECT_EQ(reported.out, first_line);
  EXPECT_EQ(reported.exit_status, 1);
  EXPECT_EQ(reported.err, write_error(EPIPE));
}
