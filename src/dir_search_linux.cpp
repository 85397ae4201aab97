// SPDX-License-Identifier: MIT
// The directory search on Linux: getdents64 over the pattern's directory,
// every entry selected, as "*.*" selects every entry on Windows. Entries are
// walked in place in the buffer the kernel filled, in the order it gives
// them.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "dir_search.h"
#include "posix_path.h"
#include "word_copy.h"

namespace {

// The kernel's records and numbers, defined here from its ABI, which every
// Linux C library can pass on through syscall(2): not every one wraps
// getdents64 (glibc before 2.30), and not every one declares these types
// (musl since 1.2.4 has no dirent64, and older kernel headers lack
// statmount).

// One entry as getdents64 writes it; the name follows, NUL-terminated.
struct KernelDirent {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short record_size;
  unsigned char type;
};
constexpr std::size_t kNameOffset = offsetof(KernelDirent, type) + 1;

// statx's record: only the mask and the mount's id are read.
struct KernelStatx {
  std::uint32_t mask;
  unsigned char unread[140];
  std::uint64_t mount_id;
  unsigned char rest[104];
};
static_assert(offsetof(KernelStatx, mount_id) == 144 && sizeof(KernelStatx) == 256);
constexpr int kEmptyPath = 0x1000;           // AT_EMPTY_PATH
constexpr int kDontSync = 0x4000;            // AT_STATX_DONT_SYNC
constexpr unsigned kMountIdUnique = 0x4000;  // STATX_MNT_ID_UNIQUE, Linux 6.8

// statmount's request and the start of its reply, Linux 6.8.
struct KernelMountIdRequest {
  std::uint32_t size;
  std::uint32_t spare;
  std::uint64_t mount_id;
  std::uint64_t wanted;
};
struct KernelStatmount {
  std::uint32_t size;
  std::uint32_t options;
  std::uint64_t mask;
  std::uint32_t device_major;
  std::uint32_t device_minor;
  std::uint64_t magic;  // the file system's, as statfs gives it in f_type
  unsigned char rest[488];
};
static_assert(offsetof(KernelStatmount, magic) == 24 && sizeof(KernelStatmount) == 520);
constexpr std::uint64_t kSuperblockBasics = 0x1;  // STATMOUNT_SB_BASIC
// The same on every architecture, as for every system call since 5.1.
constexpr long kStatmount = 457;

// What a FUSE mount's magic is, virtiofs among them.
constexpr std::uint64_t kFuseSuperMagic = 0x65735546;

// The most that one FUSE request carries by default (the connection's
// max_pages of 256).
constexpr std::size_t kFuseReadSize = std::size_t{1} << 20;

// As much as readdir(3) reads at once, for every other file system.
constexpr std::size_t kLocalReadSize = std::size_t{32} * 1024;

// In static storage, so that the tool allocates nothing and its start
// touches only the pages a read fills; hence one search at a time.
alignas(KernelDirent) char entries[kFuseReadSize];
bool entries_taken = false;

// Whether the directory open at `fd` is on FUSE, asked of the kernel alone:
// statfs would be a request to the file system's daemon, a round trip
// that no listing needs. A kernel without statmount (before 6.8) is one
// whose FUSE requests are one page whatever the buffer, and there the
// answer does not matter.
bool on_fuse(int fd) {
  KernelStatx status{};
  if (syscall(SYS_statx, fd, "", kEmptyPath | kDontSync, kMountIdUnique, &status) != 0 ||
      (status.mask & kMountIdUnique) == 0) {
    return false;
  }
  const KernelMountIdRequest request{sizeof request, 0, status.mount_id, kSuperblockBasics};
  KernelStatmount mount{};
  return syscall(kStatmount, &request, &mount, sizeof mount, 0) == 0 &&
         (mount.mask & kSuperblockBasics) != 0 && mount.magic == kFuseSuperMagic;
}

// How much to read at once from the directory open at `fd`. Since Linux
// 6.16 a FUSE READDIR request is as large as the reader's buffer, and each
// request is a round trip to the file system's daemon, often over a
// network: there, reading the most one request carries saves whole round
// trips. Elsewhere the kernel fills the buffer from its own cache, and a
// smaller read keeps the output flowing: a reader at the other end of a
// pipe waits while the kernel fills a large buffer.
std::size_t read_size_for(int fd) { return on_fuse(fd) ? kFuseReadSize : kLocalReadSize; }

// Reads the next piece of the directory into `entries`; returns 0, or what
// next() returns when there is none. Apart from the per-entry path, so that
// that path is small enough to be inlined into the listing loop.
[[gnu::noinline]] int read_more(int fd, std::size_t read_size, std::size_t* size) {
  const long got = syscall(SYS_getdents64, fd, entries, read_size);
  if (got <= 0) {
    // A directory removed while it is read gives ENOENT, which POSIX
    // counts as its end, as readdir(3) does.
    return got == 0 || errno == ENOENT ? kNoMoreEntries : errno;
  }
  *size = static_cast<std::size_t>(got);
  return 0;
}

// The length of the name in the record at `record`, from the record's last
// 8 bytes alone, a machine word at a time, whatever the name's length: the
// kernel pads each record to a multiple of 8 bytes past the name's NUL
// (ALIGN(offsetof(d_name) + length + 1, 8) in its fs/readdir.c), so that
// the NUL is the first zero there. A name holds no NUL, and the bytes
// before the name (the record's size and type) are taken as not zero.
// Cheaper than any strlen, which reads the whole name: glibc's vector one
// as much as musl's. Big-endian machines take strlen.
std::size_t name_length(const char* record) {
  if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
    return std::strlen(record + kNameOffset);
  }
  using word_copy::kWord;
  using word_copy::Word;
  constexpr Word kLowBits = ~Word{0} / 0xFF;  // 0x01 in every byte
  constexpr Word kHighBits = kLowBits * 0x80;
  constexpr std::size_t kSkipped = kNameOffset % kWord;  // the word's bytes before the name
  static_assert(kSkipped > 0 && 8 % kWord == 0);
  const std::size_t size = reinterpret_cast<const KernelDirent*>(record)->record_size;
  for (std::size_t at = size - 8; at < size; at += kWord) {
    Word word = word_copy::load(record + at);
    if (at < kNameOffset) {
      word |= ~Word{0} >> (8 * (kWord - kSkipped));
    }
    // Only a word with a zero byte has this bit set; the lowest one marks
    // the first zero.
    const Word zeros = (word - kLowBits) & ~word & kHighBits;
    if (zeros != 0) {
      return at + static_cast<std::size_t>(__builtin_ctzl(zeros)) / 8 - kNameOffset;
    }
  }
  // Not from any Linux kernel; the name ends where its NUL is, all the same.
  return std::strlen(record + kNameOffset);
}

// Delivers the search's next entry, reading more where the last read's are
// used up. Shared by start() and next(), so that next() has one caller, the
// listing loop, into which it is inlined.
template <typename Search>
[[gnu::always_inline]] inline int take_entry(Search& search, FoundEntry* entry) {
  if (search.at == search.size) {
    const int read = read_more(search.fd, search.read_size, &search.size);
    if (read != 0) {
      return read;
    }
    search.at = 0;
  }
  const char* const found = entries + search.at;
  search.at += reinterpret_cast<const KernelDirent*>(found)->record_size;
  entry->name = std::string_view(found + kNameOffset, name_length(found));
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
  const int first = take_entry(*backend_, entry);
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
  return take_entry(*backend_, entry);
}

void DirSearch::end() {
  if (backend_ != nullptr) {
    close(backend_->fd);
    backend_ = nullptr;
    entries_taken = false;
  }
}
