// SPDX-License-Identifier: MIT
#include "posix_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

// Checks that posix_directory() fills a PATH_MAX buffer with a NUL-terminated path, backslashes
// turned to slashes, and returns 0, or returns ENAMETOOLONG when the path and its NUL do not fit.
TEST(PosixDirectory, TurnsThePatternsDirectoryIntoAPath) {
  struct Case {
    std::string directory;
    std::string path;
  };
  const Case cases[] = {
      {"dir", "dir"},
      {"/usr/include", "/usr/include"},
      {"a\\b\\c", "a/b/c"},
      {"a/b\\c/", "a/b/c/"},
      {"dir\\", "dir/"},  // an argument with a trailing backslash
      {"", "/"},          // the empty argument names the root
      {"\\", "/"},
      {"/", "/"},
      {"d\xff\x80 %s%n", "d\xff\x80 %s%n"},  // bytes pass unchanged
      {std::string(PATH_MAX - 1, 'x'), std::string(PATH_MAX - 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory.substr(0, 100));
    char path[PATH_MAX];
    // No byte starts as NUL, so a missing terminator shows: after "dir" the string would run on
    // into '#'.
    std::memset(path, '#', sizeof path);
    ASSERT_EQ(posix_directory(c.directory, path), 0);
    EXPECT_EQ(std::string(path), c.path);
  }
}

TEST(PosixDirectory, RefusesWhatDoesNotFitWithItsNul) {
  // PATH_MAX is the smallest length refused: PATH_MAX - 1 bytes, accepted above, fill the buffer
  // exactly with their NUL.
  for (const std::size_t size :
       {std::size_t{PATH_MAX}, std::size_t{PATH_MAX} + 1, std::size_t{100000}}) {
    SCOPED_TRACE(size);
    char path[PATH_MAX];
    EXPECT_EQ(posix_directory(std::string(size, 'x'), path), ENAMETOOLONG);
  }
}
