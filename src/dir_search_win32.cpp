// SPDX-License-Identifier: MIT
// The directory search on Windows: a thin wrapper over the C runtime's own
// _findfirst64i32, _findnext64i32 and _findclose. The runtime decides which
// entries a pattern selects, their order and the error numbers.

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "dir_search.h"

namespace {

// No Windows path is longer than 32,767 UTF-16 units, which an ANSI code
// page of two-byte characters spells in twice as many bytes.
constexpr std::size_t kLongestPattern = 2 * 32767;

// In static storage: on the stack, its 64 KiB would be probed page by page
// at every start. The runtime takes the pattern only as the search starts.
char file_path[kLongestPattern + 1];

}  // namespace

struct DirSearch::Backend {
  intptr_t handle;
  _finddata64i32_t fileinfo;
};

int DirSearch::start(SearchPattern pattern, FoundEntry* entry) {
  static_assert(sizeof(Backend) <= sizeof(BackendStorage) &&
                alignof(Backend) <= alignof(BackendStorage));
  end();
  const std::string_view directory = pattern.directory;
  const std::string_view every_entry = SearchPattern::kEveryEntry;
  if (directory.size() > kLongestPattern - every_entry.size()) {
    // What the runtime itself gives for a path longer than Windows takes.
    return ENOENT;
  }
  std::memcpy(file_path, directory.data(), directory.size());
  std::memcpy(file_path + directory.size(), every_entry.data(), every_entry.size());
  file_path[directory.size() + every_entry.size()] = '\0';

  auto* backend = new (backend_storage_.bytes) Backend{};
  backend->handle = _findfirst64i32(file_path, &backend->fileinfo);
  if (backend->handle == -1) {
    return *_errno();
  }
  backend_ = backend;
  entry->name = backend->fileinfo.name;
  return 0;
}

int DirSearch::next(FoundEntry* entry) {
  if (backend_ == nullptr) {
    return kNoMoreEntries;
  }
  int* const error = _errno();
  *error = 0;  // so that a number left from before is not taken for this call's
  if (_findnext64i32(backend_->handle, &backend_->fileinfo) == -1) {
    // The runtime marks the end of the entries with ENOENT. A failure that
    // names no number is taken for the end too: there is no error to tell,
    // and no entry to show.
    return *error == ENOENT || *error == 0 ? kNoMoreEntries : *error;
  }
  entry->name = backend_->fileinfo.name;
  return 0;
}

void DirSearch::end() {
  if (backend_ != nullptr) {
    _findclose(backend_->handle);
    backend_ = nullptr;
  }
}
