// SPDX-License-Identifier: MIT
// The directory search on Linux: getdents64 over the pattern's directory,
// every entry selected, as "*.*" selects every entry on Windows. Entries are
// walked in place in the buffer the kernel filled, in the order it gives
// them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <new>

#include "dir_search.h"
#include "posix_path.h"

namespace {

// What a FUSE mount's f_type is, virtiofs among them.
constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;

// The most that one FUSE request carries by default (the connection's
// max_pages of 256).
constexpr std::size_t kFuseReadSize = std::size_t{1} << 20;

// As much as readdir(3) reads at once, for every other file system.
constexpr std::size_t kLocalReadSize = std::size_t{32} * 1024;

// In static storage, so that the tool allocates nothing and its start
// touches only the pages a read fills; hence one search at a time.
alignas(dirent64) char entries[kFuseReadSize];
bool entries_taken = false;

// How much to read at once from the directory open at `fd`. Since Linux
// 6.16 a FUSE READDIR request is as large as the reader's buffer, and each
// request is a round trip to the file system's daemon, often over a
// network: there, reading the most one request carries saves whole round
// trips. Elsewhere the kernel fills the buffer from its own cache, and a
// smaller read keeps the output flowing: a reader at the other end of a
// pipe waits while the kernel fills a large buffer.
std::size_t read_size_for(int fd) {
  struct statfs file_system {};
  if (fstatfs(fd, &file_system) == 0 && file_system.f_type == kFuseSuperMagic) {
    return kFuseReadSize;
  }
  return kLocalReadSize;
}

// Reads the next piece of the directory into `entries`; returns 0, or what
// next() returns when there is none. Apart from the per-entry path, so that
// that path is small enough to be inlined into the listing loop.
[[gnu::noinline]] int read_more(int fd, std::size_t read_size, std::size_t* size) {
  const ssize_t got = getdents64(fd, entries, read_size);
  if (got <= 0) {
    // A directory removed while it is read gives ENOENT, which POSIX
    // counts as its end, as readdir(3) does.
    return got == 0 || errno == ENOENT ? kNoMoreEntries : errno;
  }
  *size = static_cast<std::size_t>(got);
  return 0;
}

}  // namespace

struct DirSearch::Backend {
  int fd;
  std::size_t read_size;
  std::size_t at;    // the next entry's offset in `entries`
  std::size_t size;  // how much of `entries` the last read filled
};

int DirSearch::start(SearchPattern pattern, FoundEntry* entry) {
  static_assert(sizeof(Backend) <= sizeof(BackendStorage) &&
                alignof(Backend) <= alignof(BackendStorage));
  end();
  if (entries_taken) {
    return EBUSY;
  }
  char directory[PATH_MAX];
  const int unusable = posix_directory(pattern.directory, directory);
  if (unusable != 0) {
    return unusable;
  }
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  entries_taken = true;
  backend_ = new (backend_storage_.bytes) Backend{fd, read_size_for(fd), 0, 0};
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
  Backend& search = *backend_;
  if (search.at == search.size) {
    const int read = read_more(search.fd, search.read_size, &search.size);
    if (read != 0) {
      return read;
    }
    search.at = 0;
  }
  const auto* found = reinterpret_cast<const dirent64*>(entries + search.at);
  search.at += found->d_reclen;
  entry->name = found->d_name;
  return 0;
}

void DirSearch::end() {
  if (backend_ != nullptr) {
    close(backend_->fd);
    backend_ = nullptr;
    entries_taken = false;
  }
}
