// SPDX-License-Identifier: MIT
// The directory search on POSIX: opendir(3) and readdir(3) over the
// directory part of the pattern, the mask applied to each name. Entries are
// streamed in the order the directory read gives them.

#include <dirent.h>

#include <cerrno>
#include <string>
#include <utility>

#include "dir_search.h"
#include "posix_pattern.h"

struct DirSearch::Backend {
  Backend(DIR* opened, std::string mask) : dir(opened), mask(std::move(mask)) {}
  ~Backend() { closedir(dir); }
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  DIR* dir;
  EntryMask mask;
  // errno's address, the same for the whole thread: looked up once here
  // rather than by a call for every entry.
  int* const error = &errno;
};

DirSearch::DirSearch() = default;

DirSearch::~DirSearch() = default;

int DirSearch::start(const std::string& pattern, FoundEntry* entry) {
  end();
  PatternParts parts = split_pattern(pattern);
  DIR* dir = opendir(parts.directory.c_str());
  if (dir == nullptr) {
    return errno;
  }
  backend_ = std::make_unique<Backend>(dir, std::move(parts.mask));
  const int first = next(entry);
  if (first == 0) {
    return 0;
  }
  end();
  // As on Windows, a search that finds nothing is one that did not start.
  return first == kNoMoreEntries ? ENOENT : first;
}

int DirSearch::next(FoundEntry* entry) {
  if (!backend_) {
    return kNoMoreEntries;
  }
  int* const error = backend_->error;
  for (;;) {
    *error = 0;  // readdir tells the end from a failure only through errno.
    const dirent* found = readdir(backend_->dir);
    if (found == nullptr) {
      return *error != 0 ? *error : kNoMoreEntries;
    }
    if (backend_->mask.selects(found->d_name)) {
      entry->name = found->d_name;
      return 0;
    }
  }
}

void DirSearch::end() { backend_.reset(); }
