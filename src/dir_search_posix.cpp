// SPDX-License-Identifier: MIT
// The directory search on POSIX: opendir(3) and readdir(3) over the
// pattern's directory, every entry selected, as "*.*" selects every entry
// on Windows. Entries are streamed in the order the directory read gives
// them.

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <new>

#include "dir_search.h"
#include "posix_path.h"

struct DirSearch::Backend {
  DIR* dir;
  // errno's address, the same for the whole thread: looked up once here
  // rather than by a call for every entry.
  int* error;
};

int DirSearch::start(SearchPattern pattern, FoundEntry* entry) {
  static_assert(sizeof(Backend) <= sizeof(BackendStorage) &&
                alignof(Backend) <= alignof(BackendStorage));
  end();
  char directory[PATH_MAX];
  const int unusable = posix_directory(pattern.directory, directory);
  if (unusable != 0) {
    return unusable;
  }
  DIR* dir = opendir(directory);
  if (dir == nullptr) {
    return errno;
  }
  backend_ = new (backend_storage_.bytes) Backend{dir, &errno};
  const int first = next(entry);
  if (first == 0) {
    return 0;
  }
  end();
  // As on Windows, a search that finds nothing is one that did not start.
  return first == kNoMoreEntries ? ENOENT : first;
}

int DirSearch::next(FoundEntry* entry) {
  if (backend_ == nullptr) {
    return kNoMoreEntries;
  }
  int* const error = backend_->error;
  *error = 0;  // readdir tells the end from a failure only through errno.
  const dirent* found = readdir(backend_->dir);
  if (found == nullptr) {
    return *error != 0 ? *error : kNoMoreEntries;
  }
  entry->name = found->d_name;
  return 0;
}

void DirSearch::end() {
  if (backend_ != nullptr) {
    closedir(backend_->dir);
    backend_ = nullptr;
  }
}
