// SPDX-License-Identifier: MIT
// The built tool, run end to end on fixtures made here: exact standard
// output, empty standard error and the exit status, on POSIX and on
// Windows; where the bytes differ by platform, the case says how.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

const ToolPlatform& platform = tool_platform();

// The Windows runtime delivers entries in an order of its own, so there the
// lines are compared in sorted order; on POSIX the order is the directory's.
std::string as_compared(const std::string& out) {
  if (!platform.windows) {
    return out;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find(platform.newline, start);
    const std::size_t stop = end == std::string::npos ? out.size() : end + platform.newline.size();
    lines.push_back(out.substr(start, stop - start));
    start = stop;
  }
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) {
    sorted += line;
  }
  return sorted;
}

std::string listing_of(const std::string& argument, const std::string& dir) {
  return listing(argument, names_in_read_order(dir), platform.newline);
}

std::string failure_for(const std::string& argument, int error) {
  return failure_line(argument + "\\*.*", error, platform.newline);
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = run_listdir(c.args);
    EXPECT_EQ(as_compared(run.out), as_compared(c.out));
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
  const std::string win_dir = windows_path(dir);

  // A path of over 1023 characters, which a fixed pattern buffer of 1024
  // bytes could not hold. The Windows runtime's search stops at 260, where
  // the folder may not even be made.
  std::string deep = fixture.path();
  for (int level = 0; level < 6; ++level) {
    deep += "/" + std::string(200, static_cast<char>('a' + level));
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directory(deep, error) || platform.windows) << deep;
  }
  ASSERT_GT(deep.size(), 1023u);
  if (!platform.windows) {
    TempDir::touch(deep + "/inside");
  }
  const std::string too_long = std::string(5000, 'x');

  expect_cases({
      {"a listing", {dir}, listing_of(dir, dir)},
      {"further arguments are ignored", {dir, "ignored", "/no/such"}, listing_of(dir, dir)},
      {"a trailing backslash doubles", {dir + "\\"}, listing_of(dir + "\\", dir)},
      {"a trailing slash stays", {dir + "/"}, listing_of(dir + "/", dir)},
      {"backslashes separate",
       {fixture.path() + "\\dir"},
       listing_of(fixture.path() + "\\dir", dir)},
      // POSIX takes "Z:" for a directory name like any other.
      {"a Windows path",
       {win_dir},
       platform.windows ? listing_of(win_dir, dir) : failure_for(win_dir, ENOENT)},
      {"a Windows path with a trailing backslash",
       {win_dir + "\\"},
       platform.windows ? listing_of(win_dir + "\\", dir) : failure_for(win_dir + "\\", ENOENT)},
      {"a missing path", {dir + "/missing"}, failure_for(dir + "/missing", ENOENT)},
      {"a missing Windows path",
       {win_dir + "\\missing"},
       failure_for(win_dir + "\\missing", ENOENT)},
      {"a file as the path", {file}, failure_for(file, platform.file_as_directory_error)},
      {"printf directives are text", {dir + "/%s%n"}, failure_for(dir + "/%s%n", ENOENT)},
      {"a path over 1023 characters",
       {deep},
       platform.windows ? failure_for(deep, ENOENT) : listing_of(deep, deep)},
      {"a path the OS refuses", {too_long}, failure_for(too_long, platform.name_too_long_error)},
  });
}

TEST(Listdir, TheEmptyArgumentListsTheRoot) {
  const ToolRun run = run_listdir({""});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  if (!platform.windows) {
    EXPECT_EQ(run.out, listing("", names_in_read_order("/")));
  } else {
    // The pattern "\\*.*" names the root of the current drive, which holds
    // the first folder of the current one. Wine's root leaves out what
    // Windows cannot name, so only that one is looked for.
    const std::filesystem::path here = std::filesystem::current_path().relative_path();
    const std::string first_folder = here.begin()->string();
    EXPECT_NE(run.out.find("\\" + first_folder + "\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.front(), '\\');
  }
}

TEST(Listdir, UsageNamesTheProgram) {
  const ToolRun run = run_listdir({});
  EXPECT_EQ(run.out, "usage: listdir [path]" + platform.newline);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// The rest holds bytes that only POSIX passes on untouched: names with a
// backslash or a line feed, and a program name of the caller's choice.

TEST(Listdir, PrintsOddNamesWhole) {
  if (platform.windows) {
    GTEST_SKIP() << "Windows names cannot hold these bytes";
  }
  TempDir fixture;
  const std::string dir = fixture.add_dir("odd");
  for (const std::string& name :
       {std::string("line\nbreak"), std::string("back\\slash"), std::string("%s%n%d"),
        std::string("\x80\xff\xc7\xd4"), std::string(255, 'n'), std::string(" lead space"),
        std::string("-dash"), std::string("tab\there"), std::string("\r")}) {
    fixture.add_file("odd/" + name);
  }
  const std::string odd_argument = fixture.add_dir("arg \xff%s\n");
  TempDir::touch(odd_argument + "/x");

  expect_cases({
      {"odd entry names", {dir}, listing_of(dir, dir)},
      {"an odd argument", {odd_argument}, listing_of(odd_argument, odd_argument)},
  });
}

TEST(Listdir, UsageNamesTheProgramAsGiven) {
  struct UsageCase {
    std::vector<std::string> argv;
    std::string out;
  };
  const UsageCase cases[] = {
      {{"/some/where/lister"}, "usage: /some/where/lister [path]"},
      {{"%s%n\xff"}, "usage: %s%n\xff [path]"},
      {{""}, "usage:  [path]"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun run = run_tool(c.argv);
    EXPECT_EQ(run.out, c.out + platform.newline);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

TEST(Listdir, UsageWithoutAnyArgumentVector) {
  if (platform.windows) {
    GTEST_SKIP() << "a Windows command line always holds a program name";
  }
  if (tool_is_emulated()) {
    GTEST_SKIP() << "qemu-user always hands the tool a program name";
  }
  const std::string preload = LISTDIR_EMPTY_ARGV_PRELOAD;
  if (preload.empty()) {
    // Linux since 5.18 hands a program name to a program started with none,
    // so that without the preload the case would prove nothing.
    GTEST_SKIP() << "no library is preloaded to empty this build's argument vector: it is not "
                    "linked dynamically against the host's glibc";
  }
  {
    // With no program name to show, the usage line names the tool.
    // A sanitizer's runtime wants to come first of the libraries, and the
    // preloaded one takes no part in what it checks.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    RunOptions no_vector;
    no_vector.environment = {
        {"LD_PRELOAD", preload},
        {"ASAN_OPTIONS",
         std::string(asan_options != nullptr ? asan_options : "") + ":verify_asan_link_order=0"}};
    const ToolRun run = run_tool({"a-name-the-tool-never-sees"}, no_vector);
    EXPECT_EQ(run.out, "usage: listdir [path]\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
  // Some kernels hand an empty vector on as it is, others as {""}.
  const ToolRun run = run_tool({});
  EXPECT_TRUE(run.out == "usage: listdir [path]\n" || run.out == "usage:  [path]\n") << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// The copies of each line move whole machine words: names of every length,
// arguments of every length, and lines that end one byte before the output
// buffer's end, at it and one byte past it (the buffer holds 64 KiB).
TEST(Listdir, PrintsEveryLengthOfNameAndArgument) {
  if (platform.windows) {
    GTEST_SKIP() << "the Windows search takes no names of 255 bytes in a long path";
  }
  TempDir fixture;
  const std::string names = fixture.add_dir("names");
  for (std::size_t size = 1; size <= 255; ++size) {
    std::string name(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      const char byte = static_cast<char>(0x21 + (i * 31 + size) % 0xDE);
      name[i] = byte == '/' ? '_' : byte;
    }
    fixture.add_file("names/" + name);
  }
  // Lines all of `line` bytes but one of `line + odd`, so that in the
  // buffer's 65,536 bytes the last line ends one byte before its end (255
  // bytes), at it (128), or one byte past it (128 and one of 129). Their
  // folders are named relative to the fixture, so that the lines' sizes
  // hold wherever the fixture is.
  std::vector<Case> cases = {{"names of 1 to 255 bytes", {names}, listing_of(names, names)}};
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(fixture.path());
  struct Edge {
    const char* name;
    std::size_t line;
    int count;
    bool odd;
  };
  for (const Edge& edge : {Edge{"a line ending one byte before the buffer's end", 255, 520, false},
                           Edge{"a line ending at the buffer's end", 128, 1030, false},
                           Edge{"a line ending one byte past the buffer's end", 128, 1024, true}}) {
    const std::string dir = "edge-" + std::to_string(cases.size());
    fixture.add_dir(dir);
    const std::size_t name_size = edge.line - dir.size() - 2;
    for (int i = 0; i < edge.count; ++i) {
      const std::string number = std::to_string(i);
      const std::size_t size = name_size + (edge.odd && i == 0 ? 1 : 0);
      std::string file = dir + "/";
      file.append(size - number.size(), 'n').append(number);
      fixture.add_file(file);
    }
    cases.push_back({edge.name, {dir}, listing_of(dir, dir)});
  }
  expect_cases(cases);

  // Arguments of 0 to 40 bytes, of 60 to 70, around the 64 bytes up to
  // which the writer copies an argument and its backslash from a padded
  // copy, and one of 4,000, relative to the fixture: "d", "d/", "d//" and
  // so on; the empty one names the root.
  fixture.add_dir("d");
  for (const char* name : {"a", "bc", "def", "0123456789abcdef0123"}) {
    fixture.add_file(std::string("d/") + name);
  }
  std::vector<Case> arguments = {
      {"an argument of 0 bytes", {""}, listing("", names_in_read_order("/"))}};
#ifdef PATH_MAX
  constexpr std::size_t kPathMax = PATH_MAX;  // 4,096 on Linux, 1,024 on macOS
#else
  constexpr std::size_t kPathMax = 0;  // not reached: Windows skips
#endif
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 40; ++size) {
    sizes.push_back(size);
  }
  for (std::size_t size = 60; size <= 70; ++size) {
    sizes.push_back(size);
  }
  sizes.push_back(4000);
  for (std::size_t size : sizes) {
    const std::string argument = "d" + std::string(size - 1, '/');
    arguments.push_back({"an argument of " + std::to_string(size) + " bytes",
                         {argument},
                         size < kPathMax ? listing_of(argument, "d")
                                         : failure_for(argument, platform.name_too_long_error)});
  }
  expect_cases(arguments);
  std::filesystem::current_path(here);
}
