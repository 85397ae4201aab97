// SPDX-License-Identifier: MIT
#include "posix_path.h"

#include <cerrno>

int posix_directory(std::string_view directory, char (&path)[PATH_MAX]) {
  if (directory.empty()) {
    path[0] = '/';
    path[1] = '\0';
    return 0;
  }
  if (directory.size() >= PATH_MAX) {
    return ENAMETOOLONG;
  }
  for (std::size_t i = 0; i < directory.size(); ++i) {
    path[i] = directory[i] == '\\' ? '/' : directory[i];
  }
  path[directory.size()] = '\0';
  return 0;
}
