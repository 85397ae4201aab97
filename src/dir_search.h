// SPDX-License-Identifier: MIT
// The platform's directory search, as the tool walks it: start on a pattern,
// take one entry after another, end. One backend file per platform
// implements it. A search allocates nothing: what it keeps lives in the
// DirSearch object itself, and the Linux backend reads into one buffer in
// static storage, so that one search runs at a time in a process.

#ifndef LISTDIR_DIR_SEARCH_H_
#define LISTDIR_DIR_SEARCH_H_

#include <cstddef>
#include <string_view>

// The pattern that selects every entry of one directory: the directory as
// given, a backslash and "*.*", whatever the directory ends with. It is
// kept as the directory alone, so that one of any length needs no copy; the
// directory's bytes must outlive the search.
struct SearchPattern {
  static constexpr std::string_view kEveryEntry = "\\*.*";

  std::string_view directory;
};

// What the search tells of one entry.
struct FoundEntry {
  // The entry's name without any directory part. It stays valid until the
  // search that delivered it moves on or ends.
  std::string_view name;
};

// What DirSearch::next() returns once every entry has been delivered; no
// error number is negative.
inline constexpr int kNoMoreEntries = -1;

// One search over the entries of a directory, in the order the platform
// delivers them.
class DirSearch {
 public:
  // Whether each name lies in memory that may be read in whole machine
  // words, as word_copy::copy_from_words() reads it: the Linux backend's
  // getdents64 records start and end at multiples of 8 bytes. readdir(3)
  // and Windows promise nothing of the kind.
#ifdef LISTDIR_GETDENTS
  static constexpr bool kNamesInWords = true;
#else
  static constexpr bool kNamesInWords = false;
#endif

  DirSearch() = default;
  ~DirSearch() { end(); }
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // Starts the search on `pattern` and fills `entry` with the first entry
  // it selects. Returns 0, or the platform's error number when no search
  // could be started (a pattern that selects nothing counts as such, and so
  // does a first read that fails, and a path longer than the platform
  // takes). EBUSY while another DirSearch runs where only one can.
  int start(SearchPattern pattern, FoundEntry* entry);

  // Fills `entry` with the next entry and returns 0. Returns kNoMoreEntries
  // at the end of the entries, or the platform's error number when reading
  // them fails, so that a cut listing is never taken for a whole one.
  int next(FoundEntry* entry);

  // Ends the search and releases what it holds; harmless when none runs.
  void end();

 private:
  struct Backend;  // what the platform's search keeps between calls

  // Room for the backend in place; each backend checks at compile time
  // that it fits.
  union BackendStorage {
    std::max_align_t alignment;
    unsigned char bytes[512];
  };

  Backend* backend_ = nullptr;  // in backend_storage_ while a search runs
  BackendStorage backend_storage_;
};

#endif  // LISTDIR_DIR_SEARCH_H_
