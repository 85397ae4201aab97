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

// Where standard input is closed, the directory opens as descriptor 0,
// which is as good as any other.
TEST(DirSearch, SearchesADirectoryThatOpensAsDescriptorZero) {
  TempDir dir;
  dir.add_file("one");
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(close(STDIN_FILENO), 0);
  std::vector<std::string> names;
  int started = 0;
  {
    DirSearch search;
    FoundEntry entry;
    started = search.start(SearchPattern{dir.path()}, &entry);
    if (started == 0) {
      do {
        names.emplace_back(entry.name);
      } while (search.next(&entry) == 0);
    }
  }
  ASSERT_EQ(dup2(saved_stdin, STDIN_FILENO), STDIN_FILENO);
  close(saved_stdin);
  ASSERT_EQ(started, 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "one"}));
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

// Names of every length a name can have, 1 to 255 bytes, of bytes from
// 0x01 to 0xFF, come whole: the Linux backend finds each one's end in the
// record's last words, by a way of its own on each byte order. The bytes
// just below a name's end differ from length to length, 0x01 among them,
// which a search for the zero byte can mistake for one.
TEST(DirSearch, DeliversNamesOfEveryLength) {
  TempDir dir;
  for (std::size_t size = 1; size <= 255; ++size) {
    std::string name(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      const char byte = static_cast<char>(1 + (i * 7 + size * 13) % 0xFF);
      name[i] = byte == '/' || byte == '.' ? '_' : byte;
    }
    dir.add_file(name);
  }
  const std::vector<std::string> expected = names_in_read_order(dir.path());
  ASSERT_EQ(expected.size(), 257u);  // with "." and ".."
  DirSearch search;
  FoundEntry entry;
  std::vector<std::string> names;
  ASSERT_EQ(search.start(SearchPattern{dir.path()}, &entry), 0);
  do {
    names.emplace_back(entry.name);
  } while (search.next(&entry) == 0);
  EXPECT_TRUE(names == expected);  // too long to print whole
  for (std::size_t i = 0; i < std::min(names.size(), expected.size()); ++i) {
    EXPECT_EQ(names[i].size(), expected[i].size()) << "entry " << i;
  }
}
