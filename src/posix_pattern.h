// SPDX-License-Identifier: MIT
// How the POSIX backend reads a search pattern. The pattern syntax is the
// Windows one, where both '\' and '/' separate, so it is taken apart here
// into a directory that POSIX can open and a mask for the names in it.

#ifndef LISTDIR_POSIX_PATTERN_H_
#define LISTDIR_POSIX_PATTERN_H_

#include <string>
#include <string_view>

struct PatternParts {
  std::string directory;  // What to open: '/' separated, never empty.
  std::string mask;       // What follows the last separator.
};

// Splits `pattern` at its last separator. A pattern that starts with its
// only separator names the root; one without a separator names the current
// directory.
PatternParts split_pattern(std::string_view pattern);

// Which entry names a mask selects. "*.*" and "*" select every name, as
// they do on Windows; any other mask is an fnmatch(3) pattern.
class EntryMask {
 public:
  explicit EntryMask(std::string mask);

  bool selects(const char* name) const { return selects_every_name_ || matches(name); }

 private:
  bool matches(const char* name) const;

  std::string mask_;
  bool selects_every_name_;
};

#endif  // LISTDIR_POSIX_PATTERN_H_
