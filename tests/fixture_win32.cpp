// SPDX-License-Identifier: MIT
#include <filesystem>

#include "fixture.h"

// Windows has no read order of its own to compare with: the tests compare
// Windows listings in sorted order. The search gives "." and ".." too,
// except at the root of a drive.
std::vector<std::string> names_in_read_order(const std::string& directory) {
  std::vector<std::string> names{".", ".."};
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}
