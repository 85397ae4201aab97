/* SPDX-License-Identifier: MIT */
/* The floor for the benchmark: the least work any lister can do. It reads
 * the directory with getdents64 into a 1 MiB buffer and writes "DIR\NAME"
 * lines from a 1 MiB buffer, with no checks beyond what keeps it correct. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kBufferSize = 1 << 20 };

struct linux_dirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static char entries[kBufferSize];
static char out[kBufferSize];

static void write_all(const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t written = write(1, bytes, size);
    if (written <= 0) _exit(1);
    bytes += written;
    size -= (size_t)written;
  }
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const char *dir = argv[1];
  size_t dir_size = strlen(dir);
  int fd = open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 1;
  size_t used = 0;
  for (;;) {
    long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      struct linux_dirent64 *entry = (struct linux_dirent64 *)(entries + at);
      size_t name_size = strlen(entry->d_name);
      if (used + dir_size + name_size + 2 > sizeof out) {
        write_all(out, used);
        used = 0;
      }
      memcpy(out + used, dir, dir_size);
      used += dir_size;
      out[used++] = '\\';
      memcpy(out + used, entry->d_name, name_size);
      used += name_size;
      out[used++] = '\n';
      at += entry->d_reclen;
    }
  }
  write_all(out, used);
  close(fd);
  return 0;
}
