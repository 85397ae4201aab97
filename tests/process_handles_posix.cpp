// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include "process_handles.h"

// Probes every number below the process's descriptor limit, at most 65536, with fcntl(F_GETFD),
// which fails on a closed one; the handle count is this list's size.
std::vector<int> open_descriptors() {
  std::vector<int> open;
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = 0; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd) {
    if (fcntl(fd, F_GETFD) != -1) {
      open.push_back(fd);
    }
  }
  return open;
}

int open_handle_count() { return static_cast<int>(open_descriptors().size()); }

bool closes_on_exec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
