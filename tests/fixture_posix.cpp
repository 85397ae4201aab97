// SPDX-License-Identifier: MIT
#include <dirent.h>

#include <stdexcept>

#include "fixture.h"

// Collects each name as readdir delivers it, unsorted and with any dot entries kept, and throws if
// the directory cannot be opened.
std::vector<std::string> names_in_read_order(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    throw std::runtime_error("cannot open " + directory);
  }
  while (const dirent* entry = readdir(dir)) {
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}
