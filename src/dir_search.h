// SPDX-License-Identifier: MIT
// The platform's directory search, as the tool walks it: start on a pattern,
// take one entry after another, end. One backend file per platform
// implements it.

#ifndef LISTDIR_DIR_SEARCH_H_
#define LISTDIR_DIR_SEARCH_H_

#include <memory>
#include <string>
#include <string_view>

// What the search tells of one entry.
struct FoundEntry {
  // The entry's name without any directory part. It stays valid until the
  // search that delivered it moves on or ends.
  std::string_view name;
};

// The pattern that selects every entry of `directory`: the directory as
// given, a backslash and "*.*", whatever the directory ends with.
inline std::string search_pattern(std::string_view directory) {
  std::string pattern(directory);
  pattern += "\\*.*";
  return pattern;
}

// What DirSearch::next() returns once every entry has been delivered; no
// error number is negative.
inline constexpr int kNoMoreEntries = -1;

// One search over the entries that a pattern "DIRECTORY\MASK" selects, in
// the order the platform delivers them.
class DirSearch {
 public:
  DirSearch();
  ~DirSearch();  // Ends the search if it is still running.
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // Starts the search on `pattern` and fills `entry` with the first entry
  // it selects. Returns 0, or the platform's error number when no search
  // could be started (a pattern that selects nothing counts as such, and so
  // does a first read that fails).
  int start(const std::string& pattern, FoundEntry* entry);

  // Fills `entry` with the next entry and returns 0. Returns kNoMoreEntries
  // at the end of the entries, or the platform's error number when reading
  // them fails, so that a cut listing is never taken for a whole one.
  int next(FoundEntry* entry);

  // Ends the search and releases what it holds; harmless when none runs.
  void end();

 private:
  struct Backend;
  std::unique_ptr<Backend> backend_;
};

#endif  // LISTDIR_DIR_SEARCH_H_
