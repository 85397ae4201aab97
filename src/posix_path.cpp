// SPDX-License-Identifier: MIT
#include "posix_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Turns a directory into a NUL-terminated path in the caller's buffer, checking the length before
// any byte of a non-empty one is copied.
int posix_directory(std::string_view directory, char (&path)[PATH_MAX]) {
  if (directory.empty()) {
    path[0] = '/';
    path[1] = '\0';
    return 0;
  }
  if (directory.size() >= PATH_MAX) {
    return ENAMETOOLONG;
  }
  std::memcpy(path, directory.data(), directory.size());
  path[directory.size()] = '\0';
  std::replace(path, path + directory.size(), '\\', '/');
  return 0;
}
