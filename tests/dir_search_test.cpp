// SPDX-License-Identifier: MIT
#include "dir_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// Starts a search on `pattern` and collects every entry it delivers; the
// error number of a search that did not start goes to `error`.
std::vector<std::string> search_all(const std::string& pattern, int* error) {
  DirSearch search;
  FoundEntry entry;
  std::vector<std::string> names;
  *error = search.start(pattern, &entry);
  if (*error != 0) {
    return names;
  }
  do {
    names.emplace_back(entry.name);
  } while (search.next(&entry) == 0);
  search.end();
  return names;
}

}  // namespace

TEST(SearchPattern, AppendsTheMaskWhateverTheDirectoryEndsWith) {
  EXPECT_EQ(search_pattern("dir"), "dir\\*.*");
  EXPECT_EQ(search_pattern("dir\\"), "dir\\\\*.*");
  EXPECT_EQ(search_pattern(""), "\\*.*");
  EXPECT_EQ(search_pattern(std::string(5000, 'a')), std::string(5000, 'a') + "\\*.*");
}

TEST(DirSearch, DeliversEveryEntryInReadOrder) {
  TempDir dir;
  dir.add_file("plain");
  dir.add_file("a.b");
  dir.add_file(".hidden");
  dir.add_dir("sub");
  const std::vector<std::string> expected = names_in_read_order(dir.path());
  ASSERT_EQ(expected.size(), 6u);  // with "." and ".."

  for (const std::string& pattern :
       {dir.path() + "\\*.*", dir.path() + "/*.*", dir.path() + "\\*", dir.path() + "\\\\*.*"}) {
    SCOPED_TRACE(pattern);
    int error = -1;
    EXPECT_EQ(search_all(pattern, &error), expected);
    EXPECT_EQ(error, 0);
  }
}

TEST(DirSearch, TheEndIsNotAnErrorWhateverErrnoHeld) {
  TempDir dir;
  dir.add_file("one");
  DirSearch search;
  FoundEntry entry;
  errno = EIO;
  ASSERT_EQ(search.start(dir.path() + "\\*.*", &entry), 0);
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

TEST(DirSearch, AppliesOtherMasksToEachName) {
  TempDir dir;
  dir.add_file("one.txt");
  dir.add_file("two.txt");
  dir.add_file("three.log");
  int error = -1;
  std::vector<std::string> names = search_all(dir.path() + "\\*.txt", &error);
  EXPECT_EQ(error, 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST(DirSearch, FailsWithTheErrorNumberOfTheOpen) {
  TempDir dir;
  const std::string file = dir.add_file("file");
  struct Case {
    std::string pattern;
    int error;
  };
  const Case cases[] = {
      {dir.path() + "/missing\\*.*", ENOENT},
      {file + "\\*.*", ENOTDIR},
      {std::string(5000, 'a') + "\\*.*", ENAMETOOLONG},
      {dir.path() + "\\*.none", ENOENT},  // opened, but nothing selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 200));
    int error = 0;
    EXPECT_TRUE(search_all(c.pattern, &error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(DirSearch, NextAndEndAreHarmlessWithoutASearch) {
  DirSearch search;
  FoundEntry entry;
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
  search.end();
  search.end();
  EXPECT_NE(search.start("/nonexistent-listdir-dir\\*.*", &entry), 0);
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
}

TEST(DirSearch, CanStartAgainAfterAnEnd) {
  TempDir first;
  TempDir second;
  second.add_file("only");
  DirSearch search;
  FoundEntry entry;
  ASSERT_EQ(search.start(first.path() + "\\*.*", &entry), 0);
  ASSERT_EQ(search.start(second.path() + "\\only", &entry), 0);
  EXPECT_EQ(entry.name, "only");
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
}
