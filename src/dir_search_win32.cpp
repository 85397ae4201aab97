// SPDX-License-Identifier: MIT
// The directory search on Windows: a thin wrapper over the C runtime's own
// _findfirst64i32, _findnext64i32 and _findclose. The runtime decides which
// entries a pattern selects, their order and the error numbers.

#include <io.h>

#include <cerrno>
#include <cstdint>

#include "dir_search.h"

struct DirSearch::Backend {
  intptr_t handle = -1;
  _finddata64i32_t fileinfo{};
};

DirSearch::DirSearch() = default;

DirSearch::~DirSearch() { end(); }

int DirSearch::start(const std::string& pattern, FoundEntry* entry) {
  end();
  auto backend = std::make_unique<Backend>();
  backend->handle = _findfirst64i32(pattern.c_str(), &backend->fileinfo);
  if (backend->handle == -1) {
    return *_errno();
  }
  entry->name = backend->fileinfo.name;
  backend_ = std::move(backend);
  return 0;
}

int DirSearch::next(FoundEntry* entry) {
  if (!backend_) {
    return kNoMoreEntries;
  }
  if (_findnext64i32(backend_->handle, &backend_->fileinfo) == -1) {
    // The runtime marks the end of the entries with ENOENT.
    const int error = *_errno();
    return error == ENOENT ? kNoMoreEntries : error;
  }
  entry->name = backend_->fileinfo.name;
  return 0;
}

void DirSearch::end() {
  if (backend_) {
    _findclose(backend_->handle);
    backend_.reset();
  }
}
