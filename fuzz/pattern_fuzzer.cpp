// SPDX-License-Identifier: MIT
// Hostile arguments against the POSIX backend's reading of a pattern's
// directory. Whatever the bytes, the conversion must stay inside its
// buffer, which AddressSanitizer watches here, and keep its promises.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "posix_path.h"

namespace {

void require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view directory(reinterpret_cast<const char*>(data), size);
  // On the heap and exactly PATH_MAX bytes, so that a byte past it shows.
  const auto buffer = std::make_unique<char[]>(PATH_MAX);
  char(&path)[PATH_MAX] = *reinterpret_cast<char(*)[PATH_MAX]>(buffer.get());

  const int error = posix_directory(directory, path);
  if (directory.size() >= PATH_MAX) {
    require(error == ENAMETOOLONG);
    return 0;
  }
  require(error == 0);
  if (directory.empty()) {
    require(path[0] == '/' && path[1] == '\0');
    return 0;
  }
  for (std::size_t i = 0; i < directory.size(); ++i) {
    require(path[i] == (directory[i] == '\\' ? '/' : directory[i]));
  }
  require(path[directory.size()] == '\0');
  return 0;
}
