// The built tool, run end to end on fixtures made here: exact standard
// output, empty standard error and the exit status.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = run_listdir(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

}  // namespace

TEST(Listdir, ListsAndFails) {
  TempDir fixture;
  const std::string dir = fixture.add_dir("dir");
  fixture.add_file("dir/file.txt");
  fixture.add_file("dir/noext");
  fixture.add_file("dir/.hidden");
  fixture.add_dir("dir/sub");
  const std::string file = fixture.add_file("plain-file");
  const std::vector<std::string> in_dir = names_in_read_order(dir);

  // A path of over 1023 characters, which a fixed pattern buffer of 1024
  // bytes could not hold.
  std::string deep = fixture.path();
  for (int level = 0; level < 6; ++level) {
    deep += "/" + std::string(200, static_cast<char>('a' + level));
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_GT(deep.size(), 1023u);
  TempDir::touch(deep + "/inside");
  const std::string too_long = std::string(5000, 'x');

  expect_cases({
      {"a listing", {dir}, listing(dir, in_dir)},
      {"further arguments are ignored", {dir, "ignored", "/no/such"}, listing(dir, in_dir)},
      {"a trailing backslash doubles", {dir + "\\"}, listing(dir + "\\", in_dir)},
      {"a trailing slash stays", {dir + "/"}, listing(dir + "/", in_dir)},
      {"backslashes separate", {fixture.path() + "\\dir"}, listing(fixture.path() + "\\dir", in_dir)},
      {"the empty argument lists the root", {""}, listing("", names_in_read_order("/"))},
      {"a path over 1023 characters", {deep}, listing(deep, names_in_read_order(deep))},
      {"a missing path", {dir + "/missing"}, failure_line(dir + "/missing\\*.*", ENOENT)},
      {"a file as the path", {file}, failure_line(file + "\\*.*", ENOTDIR)},
      {"a path the OS refuses", {too_long}, failure_line(too_long + "\\*.*", ENAMETOOLONG)},
      {"printf directives are text", {dir + "/%s%n"}, failure_line(dir + "/%s%n\\*.*", ENOENT)},
  });
}

TEST(Listdir, PrintsOddNamesWhole) {
  TempDir fixture;
  const std::string dir = fixture.add_dir("odd");
  for (const std::string& name :
       {std::string("line\nbreak"), std::string("back\\slash"), std::string("%s%n%d"),
        std::string("\x80\xff\xc7\xd4"), std::string(255, 'n'), std::string(" lead space"),
        std::string("-dash"), std::string("tab\there"), std::string("\r")}) {
    TempDir::touch(dir + "/" + name);
  }
  const std::string odd_argument = fixture.add_dir("arg \xff%s\n");
  TempDir::touch(odd_argument + "/x");

  expect_cases({
      {"odd entry names", {dir}, listing(dir, names_in_read_order(dir))},
      {"an odd argument", {odd_argument}, listing(odd_argument, names_in_read_order(odd_argument))},
  });
}

TEST(Listdir, UsageNamesTheProgramAsGiven) {
  struct UsageCase {
    std::vector<std::string> argv;
    std::string out;
  };
  const UsageCase cases[] = {
      {{"listdir"}, "usage: listdir [path]\n"},
      {{"/some/where/lister"}, "usage: /some/where/lister [path]\n"},
      {{"%s%n\xff"}, "usage: %s%n\xff [path]\n"},
      {{""}, "usage:  [path]\n"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun run = run_program(LISTDIR_BINARY, c.argv);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

TEST(Listdir, UsageWithoutAnyArgumentVector) {
  // Some kernels hand an empty vector on as it is, others as {""}.
  const ToolRun run = run_program(LISTDIR_BINARY, {});
  EXPECT_TRUE(run.out == "usage: listdir [path]\n" || run.out == "usage:  [path]\n") << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}
