// SPDX-License-Identifier: MIT
#include "dir_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "fixture.h"
#include "process_handles.h"

namespace {

constexpr bool kWindows = LISTDIR_TOOL_ON_WINDOWS;
// The longest path that POSIX takes, with its NUL; MSVC, whose cases do
// not use it, has no such constant.
#ifdef PATH_MAX
constexpr std::size_t kPathMax = PATH_MAX;
#else
constexpr std::size_t kPathMax = 0;
#endif

// The names as compared: in the order delivered on POSIX, which is the
// directory's; sorted on Windows, whose search has an order of its own.
std::vector<std::string> as_compared(std::vector<std::string> names) {
  if constexpr (kWindows) {
    std::sort(names.begin(), names.end());
  }
  return names;
}

std::vector<std::string> names_in(const std::string& directory) {
  return as_compared(names_in_read_order(directory));
}

// Starts a search on the pattern of `directory` and collects every entry it
// delivers; the error number of a search that did not start goes to
// `error`.
std::vector<std::string> search_all(const std::string& directory, int* error) {
  DirSearch search;
  FoundEntry entry;
  std::vector<std::string> names;
  *error = search.start(SearchPattern{directory}, &entry);
  if (*error != 0) {
    return names;
  }
  do {
    names.emplace_back(entry.name);
  } while (search.next(&entry) == 0);
  search.end();
  return names;
}

std::string with_backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A path of exactly `size` bytes below `base`, in components that the
// kernel takes one by one, whose first component does not exist.
std::string missing_path_of_size(const std::string& base, std::size_t size) {
  std::string path = base + "/missing";
  while (path.size() < size) {
    path += "/" + std::string(std::min<std::size_t>(200, size - path.size() - 1), 'd');
  }
  return path;
}

}  // namespace

TEST(DirSearch, DeliversEveryEntryInReadOrder) {
  TempDir dir;
  dir.add_file("plain");
  dir.add_file("a.b");
  dir.add_file(".hidden");
  dir.add_dir("sub");
  const std::vector<std::string> expected = names_in(dir.path());
  ASSERT_EQ(expected.size(), 6u);  // with "." and ".."

  for (const std::string& directory : {dir.path(), dir.path() + "/", dir.path() + "\\",
                                       with_backslashes(dir.path()), dir.path() + "/sub/.."}) {
    SCOPED_TRACE(directory);
    int error = -1;
    EXPECT_EQ(as_compared(search_all(directory, &error)), expected);
    EXPECT_EQ(error, 0);
  }
}

TEST(DirSearch, TheEndIsNotAnErrorWhateverErrnoHeld) {
  TempDir dir;
  dir.add_file("one");
  DirSearch search;
  FoundEntry entry;
  errno = EIO;
  ASSERT_EQ(search.start(SearchPattern{dir.path()}, &entry), 0);
  int step = 0;
  int entries = 1;
  while (step == 0) {
    errno = EIO;  // left over from some earlier call
    step = search.next(&entry);
    entries += step == 0 ? 1 : 0;
  }
  EXPECT_EQ(step, kNoMoreEntries);
  EXPECT_EQ(entries, 3);
}

TEST(DirSearch, FailsWithTheErrorNumberOfTheOpen) {
  TempDir dir;
  const std::string file = dir.add_file("file");
  struct Case {
    std::string directory;
    int error;
  };
  std::vector<Case> cases{{dir.path() + "/missing", ENOENT}};
  if constexpr (kWindows) {
    // The runtime's own numbers: a plain file is an invalid pattern, and
    // no path is too long, only not found.
    cases.insert(cases.end(), {{file, EINVAL}, {std::string(70000, 'a'), ENOENT}});
  } else {
    cases.insert(cases.end(), {{file, ENOTDIR},
                               {file + "\\", ENOTDIR},
                               {std::string(5000, 'a'), ENAMETOOLONG},
                               // The longest path the kernel takes, and one byte more.
                               {missing_path_of_size(dir.path(), kPathMax - 1), ENOENT},
                               {missing_path_of_size(dir.path(), kPathMax), ENAMETOOLONG}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory.substr(0, 200) + " of " + std::to_string(c.directory.size()));
    int error = 0;
    EXPECT_TRUE(search_all(c.directory, &error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(DirSearch, NextAndEndAreHarmlessWithoutASearch) {
  DirSearch search;
  FoundEntry entry;
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
  search.end();
  search.end();
  EXPECT_NE(search.start(SearchPattern{"/nonexistent-listdir-dir"}, &entry), 0);
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
}

TEST(DirSearch, CanStartAgainBeforeTheEnd) {
  TempDir first;
  TempDir second;
  second.add_file("only");
  DirSearch search;
  FoundEntry entry;
  ASSERT_EQ(search.start(SearchPattern{first.path()}, &entry), 0);
  ASSERT_EQ(search.start(SearchPattern{second.path()}, &entry), 0);
  std::vector<std::string> names{std::string(entry.name)};
  while (search.next(&entry) == 0) {
    names.emplace_back(entry.name);
  }
  EXPECT_EQ(as_compared(names), names_in(second.path()));
}

// The Linux backend reads into one buffer of its own, so a second search
// must wait for the first to end; neither may spoil the other's entries.
TEST(DirSearch, ASecondSearchAtOnceWaitsOrRunsApart) {
  TempDir first;
  // Names of their own in each, so that a buffer that the two shared would
  // show; more than one read of 32 KiB each.
  first.add_dir_of_files("many", 1500, "first-directory-entry-");
  TempDir second;
  second.add_dir_of_files("many", 1500, "the-second-one-");
  const std::string first_dir = first.path() + "/many";
  const std::string second_dir = second.path() + "/many";

  DirSearch one;
  DirSearch two;
  FoundEntry from_one;
  FoundEntry from_two;
  ASSERT_EQ(one.start(SearchPattern{first_dir}, &from_one), 0);
  const int second_start = two.start(SearchPattern{second_dir}, &from_two);
  ASSERT_TRUE(second_start == 0 || second_start == EBUSY) << second_start;

  std::vector<std::string> names_one{std::string(from_one.name)};
  std::vector<std::string> names_two;
  if (second_start == 0) {
    names_two.emplace_back(from_two.name);
  }
  bool one_runs = true;
  bool two_runs = second_start == 0;
  while (one_runs || two_runs) {
    ASSERT_LT(names_one.size() + names_two.size(), 10000u) << "the two searches spoil each other";
    if (one_runs && (one_runs = one.next(&from_one) == 0)) {
      names_one.emplace_back(from_one.name);
    }
    if (two_runs && (two_runs = two.next(&from_two) == 0)) {
      names_two.emplace_back(from_two.name);
    }
  }
  one.end();
  EXPECT_EQ(as_compared(names_one), names_in(first_dir));
  if (second_start == EBUSY) {
    int error = -1;
    EXPECT_EQ(as_compared(search_all(second_dir, &error)), names_in(second_dir));
    EXPECT_EQ(error, 0);
  } else {
    EXPECT_EQ(as_compared(names_two), names_in(second_dir));
  }
}

// A pattern after a longer one is the shorter one alone: nothing of the
// first is left at its end.
TEST(DirSearch, AShortPatternAfterALongOne) {
  TempDir dir;
  const std::string deep = dir.add_dir(std::string(150, 'd'));
  dir.add_file(std::string(150, 'd') + "/inside");
  dir.add_file("top");
  int error = -1;
  EXPECT_EQ(as_compared(search_all(deep, &error)), names_in(deep));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(as_compared(search_all(dir.path(), &error)), names_in(dir.path()));
  EXPECT_EQ(error, 0);
}

// Each search releases what it held when it ends, whether it started,
// failed to start or was started again before its end.
TEST(DirSearch, HoldsNothingOnceEnded) {
  TempDir dir;
  dir.add_file("one");
  const int before = open_handle_count();
  for (int cycle = 0; cycle < 200; ++cycle) {
    DirSearch search;
    FoundEntry entry;
    ASSERT_EQ(search.start(SearchPattern{dir.path()}, &entry), 0);
    ASSERT_EQ(search.start(SearchPattern{dir.path()}, &entry), 0);
    search.end();
    ASSERT_NE(search.start(SearchPattern{dir.path() + "/missing"}, &entry), 0);
  }
  EXPECT_LE(open_handle_count(), before);
}
