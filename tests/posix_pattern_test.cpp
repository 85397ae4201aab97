// SPDX-License-Identifier: MIT
#include "posix_pattern.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitPattern, SplitsAtTheLastSeparator) {
  struct Case {
    std::string pattern;
    std::string directory;
    std::string mask;
  };
  const Case cases[] = {
      {"dir\\*.*", "dir", "*.*"},
      {"dir/*.*", "dir", "*.*"},
      {"/usr/include\\*.*", "/usr/include", "*.*"},
      {"a\\b\\c\\*.*", "a/b/c", "*.*"},
      {"a/b\\c/*.txt", "a/b/c", "*.txt"},
      {"dir\\\\*.*", "dir/", "*.*"},  // an argument with a trailing backslash
      {"dir/\\*.*", "dir/", "*.*"},   // an argument with a trailing slash
      {"\\*.*", "/", "*.*"},          // the empty argument
      {"/\\*.*", "/", "*.*"},         // the root itself
      {"*.*", ".", "*.*"},            // no separator at all
      {"", ".", ""},
      {"dir\\", "dir", ""},
      {"\\", "/", ""},
      {"d\xff\x80\\*.*", "d\xff\x80", "*.*"},  // bytes pass unchanged
      {"a%s%n\\*.*", "a%s%n", "*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const PatternParts parts = split_pattern(c.pattern);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.mask, c.mask);
  }
}

TEST(EntryMask, SelectsAsTheMaskSays) {
  struct Case {
    const char* mask;
    const char* name;
    bool selected;
  };
  const Case cases[] = {
      // "*.*" and "*" select every name, dotted or not, hidden or not.
      {"*.*", "plain", true},
      {"*.*", "a.b", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".hidden", true},
      {"*.*", "\n\xff", true},
      {"*", "plain", true},
      {"*", ".hidden", true},
      // Other masks are fnmatch patterns.
      {"*.txt", "notes.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", ".txt", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"[ab]*", "bee", true},
      {"[ab]*", "cee", false},
      {"exact", "exact", true},
      {"exact", "Exact", false},
      {"*.", "plain", false},
      {"", "anything", false},
      {"\xff*", "\xff\x80", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " on " + c.name);
    EXPECT_EQ(EntryMask(c.mask).selects(c.name), c.selected);
  }
}
