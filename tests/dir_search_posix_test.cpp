// SPDX-License-Identifier: MIT
// What a search holds on POSIX: the directory's descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dir_search.h"
#include "fixture.h"
#include "process_handles.h"

// The directory's descriptor is not handed on to programs that the
// process runs.
TEST(DirSearch, TheDirectoryClosesOnExec) {
  TempDir dir;
  dir.add_file("one");
  const std::vector<int> before = open_descriptors();
  DirSearch search;
  FoundEntry entry;
  ASSERT_EQ(search.start(SearchPattern{dir.path()}, &entry), 0);
  std::vector<int> opened;
  for (const int fd : open_descriptors()) {
    if (std::find(before.begin(), before.end(), fd) == before.end()) {
      opened.push_back(fd);
    }
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(closes_on_exec(opened.front()));
}

// A directory removed while it is open has no entries, not even "." and
// "..": its first read ends the search, which fails to start, and ends it
// whole, so that the next one starts.
TEST(DirSearch, AFirstReadThatFindsNothingEndsTheSearch) {
  if (!std::filesystem::is_directory("/proc/self/fd")) {
    GTEST_SKIP() << "only /proc/self/fd opens a removed directory";
  }
  TempDir dir;
  const std::string removed = dir.add_dir("removed");
  const int held = open(removed.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(rmdir(removed.c_str()), 0);
  const int before = open_handle_count();
  DirSearch search;
  FoundEntry entry;
  EXPECT_EQ(search.start(SearchPattern{"/proc/self/fd/" + std::to_string(held)}, &entry), ENOENT);
  EXPECT_EQ(open_handle_count(), before);
  EXPECT_EQ(search.next(&entry), kNoMoreEntries);
  DirSearch another;
  EXPECT_EQ(another.start(SearchPattern{dir.path()}, &entry), 0);
  close(held);
}
