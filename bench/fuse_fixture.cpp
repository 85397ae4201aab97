// SPDX-License-Identifier: MIT
// A FUSE file system whose root is one directory of synthetic entries, for
// the benchmark and the tests: it shows what a lister costs where every
// directory read is a request to a daemon, perhaps over a network.
//
//   fuse_fixture MOUNTPOINT ENTRIES [--delay-us N] [--count-file FILE]
//                [--fail-at K[:ERRNO]] [--no-dots]
//
// The root lists ".", "..", then "entry0000000" and on, ENTRIES in all.
//   --delay-us N       waits N microseconds before each reply
//   --count-file FILE  holds the number of requests served so far of each
//                      kind, a line "KIND N" each ("READDIR 5"), written
//                      before each reply
//   --fail-at K:ERRNO  answers the K-th READDIR (from 1) with ERRNO
//                      (default EIO) instead of entries
//   --no-dots          leaves out "." and "..", as some file systems do
// Prints "ready" on standard output once mounted, and unmounts on SIGTERM
// or SIGINT.

#define FUSE_USE_VERSION 34
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Options {
  const char* mountpoint = nullptr;
  unsigned long entries = 0;
  long delay_us = 0;
  int count_fd = -1;
  unsigned long fail_at = 0;  // 0: never
  int fail_errno = EIO;
  bool dots = true;
};

Options options;
std::map<std::string, unsigned long> requests;  // by kind
std::vector<char> reply;

// Counts one request of `kind` and writes every count out, then waits as
// a daemon across a network would before it replies.
void count(const char* kind) {
  ++requests[kind];
  if (options.count_fd >= 0) {
    std::string counts;
    for (const auto& [name, served] : requests) {
      counts += name + " " + std::to_string(served) + "\n";
    }
    if (ftruncate(options.count_fd, 0) != 0 ||
        pwrite(options.count_fd, counts.data(), counts.size(), 0) < 0) {
      std::perror("fuse_fixture: count file");
    }
  }
  if (options.delay_us > 0) {
    const timespec delay{options.delay_us / 1000000, (options.delay_us % 1000000) * 1000};
    nanosleep(&delay, nullptr);
  }
}

constexpr fuse_ino_t kFirstEntryInode = 2;  // the root is 1

// The names in listing order: ".", "..", then the entries.
std::string name_at(unsigned long position) {
  if (options.dots) {
    if (position < 2) {
      return position == 0 ? "." : "..";
    }
    position -= 2;
  }
  char name[32];
  std::snprintf(name, sizeof name, "entry%07lu", position);
  return name;
}

unsigned long positions() { return options.entries + (options.dots ? 2 : 0); }

struct stat attributes_of(fuse_ino_t inode) {
  struct stat attributes {};
  attributes.st_ino = inode;
  if (inode == FUSE_ROOT_ID) {
    attributes.st_mode = S_IFDIR | 0555;
    attributes.st_nlink = 2;
  } else {
    attributes.st_mode = S_IFREG | 0444;
    attributes.st_nlink = 1;
  }
  return attributes;
}

void fixture_lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  count("LOOKUP");
  unsigned long index = 0;
  char rest = 0;
  if (parent != FUSE_ROOT_ID || std::sscanf(name, "entry%7lu%c", &index, &rest) != 1 ||
      index >= options.entries || name_at(index + (options.dots ? 2 : 0)) != name) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  fuse_entry_param entry{};
  entry.ino = kFirstEntryInode + index;
  entry.attr = attributes_of(entry.ino);
  entry.attr_timeout = 3600;
  entry.entry_timeout = 3600;
  fuse_reply_entry(request, &entry);
}

void fixture_getattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info* /*file*/) {
  count("GETATTR");
  if (inode != FUSE_ROOT_ID && inode - kFirstEntryInode >= options.entries) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  const struct stat attributes = attributes_of(inode);
  fuse_reply_attr(request, &attributes, 3600);
}

void fixture_readdir(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset,
                     fuse_file_info* /*file*/) {
  if (inode != FUSE_ROOT_ID) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  count("READDIR");
  if (requests["READDIR"] == options.fail_at) {
    fuse_reply_err(request, options.fail_errno);
    return;
  }
  reply.resize(size);
  size_t used = 0;
  for (auto position = static_cast<unsigned long>(offset); position < positions(); ++position) {
    const std::string name = name_at(position);
    const unsigned long first_entry = options.dots ? 2 : 0;
    const fuse_ino_t entry_inode =
        position < first_entry ? FUSE_ROOT_ID : kFirstEntryInode + (position - first_entry);
    const struct stat attributes = attributes_of(entry_inode);
    const size_t needed = fuse_add_direntry(request, reply.data() + used, size - used, name.c_str(),
                                            &attributes, static_cast<off_t>(position + 1));
    if (needed > size - used) {
      break;
    }
    used += needed;
  }
  fuse_reply_buf(request, reply.data(), used);
}

// The other requests a lister may cause, counted, and answered as libfuse
// answers them for a file system that does not implement them.
void fixture_opendir(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* file) {
  count("OPENDIR");
  fuse_reply_open(request, file);
}

void fixture_releasedir(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* /*file*/) {
  count("RELEASEDIR");
  fuse_reply_err(request, 0);
}

void fixture_open(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* file) {
  count("OPEN");
  fuse_reply_open(request, file);
}

void fixture_release(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* /*file*/) {
  count("RELEASE");
  fuse_reply_err(request, 0);
}

void fixture_statfs(fuse_req_t request, fuse_ino_t /*inode*/) {
  count("STATFS");
  struct statvfs file_system {};
  file_system.f_namemax = 255;
  file_system.f_bsize = 512;
  fuse_reply_statfs(request, &file_system);
}

void fixture_access(fuse_req_t request, fuse_ino_t /*inode*/, int /*mask*/) {
  count("ACCESS");
  fuse_reply_err(request, ENOSYS);
}

void fixture_getxattr(fuse_req_t request, fuse_ino_t /*inode*/, const char* /*name*/,
                      size_t /*size*/) {
  count("GETXATTR");
  fuse_reply_err(request, ENOSYS);
}

void fixture_listxattr(fuse_req_t request, fuse_ino_t /*inode*/, size_t /*size*/) {
  count("LISTXATTR");
  fuse_reply_err(request, ENOSYS);
}

void fixture_flush(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* /*file*/) {
  count("FLUSH");
  fuse_reply_err(request, ENOSYS);
}

void fixture_forget(fuse_req_t request, fuse_ino_t /*inode*/, uint64_t /*lookups*/) {
  count("FORGET");
  fuse_reply_none(request);
}

[[noreturn]] void usage() {
  std::fputs(
      "usage: fuse_fixture MOUNTPOINT ENTRIES [--delay-us N] [--count-file FILE]\n"
      "                    [--fail-at K[:ERRNO]] [--no-dots]\n",
      stderr);
  std::exit(2);
}

void parse(int argc, char* argv[]) {
  if (argc < 3) {
    usage();
  }
  options.mountpoint = argv[1];
  options.entries = std::strtoul(argv[2], nullptr, 10);
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--no-dots") {
      options.dots = false;
      continue;
    }
    if (i + 1 == argc) {
      usage();
    }
    if (option == "--delay-us") {
      options.delay_us = std::strtol(argv[++i], nullptr, 10);
    } else if (option == "--count-file") {
      options.count_fd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (options.count_fd < 0) {
        std::perror(argv[i]);
        std::exit(1);
      }
    } else if (option == "--fail-at") {
      char* rest = nullptr;
      options.fail_at = std::strtoul(argv[++i], &rest, 10);
      if (*rest == ':') {
        options.fail_errno = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
      }
    } else {
      usage();
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  parse(argc, argv);
  fuse_lowlevel_ops operations{};
  operations.lookup = fixture_lookup;
  operations.getattr = fixture_getattr;
  operations.readdir = fixture_readdir;
  operations.opendir = fixture_opendir;
  operations.releasedir = fixture_releasedir;
  operations.open = fixture_open;
  operations.release = fixture_release;
  operations.statfs = fixture_statfs;
  operations.access = fixture_access;
  operations.getxattr = fixture_getxattr;
  operations.listxattr = fixture_listxattr;
  operations.flush = fixture_flush;
  operations.forget = fixture_forget;

  char program[] = "fuse_fixture";
  char* fuse_argv[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
  fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
  if (session == nullptr) {
    return 1;
  }
  int status = 1;
  if (fuse_set_signal_handlers(session) == 0) {
    if (fuse_session_mount(session, options.mountpoint) == 0) {
      std::puts("ready");
      std::fflush(stdout);
      status = fuse_session_loop(session) == 0 ? 0 : 1;
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  fuse_session_destroy(session);
  return status;
}
