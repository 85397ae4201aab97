// SPDX-License-Identifier: MIT
#include "posix_pattern.h"

#include <fnmatch.h>

#include <algorithm>
#include <utility>

PatternParts split_pattern(std::string_view pattern) {
  const std::size_t last_separator = pattern.find_last_of("\\/");
  if (last_separator == std::string_view::npos) {
    return {".", std::string(pattern)};
  }
  std::string directory(pattern.substr(0, last_separator));
  std::replace(directory.begin(), directory.end(), '\\', '/');
  if (directory.empty()) {
    directory = "/";
  }
  return {std::move(directory), std::string(pattern.substr(last_separator + 1))};
}

// mask_ is declared before selects_every_name_, so it is already set when the comparisons read it.
EntryMask::EntryMask(std::string mask)
    : mask_(std::move(mask)), selects_every_name_(mask_ == "*.*" || mask_ == "*") {}

// With flags of 0, a wildcard also matches a leading dot.
bool EntryMask::matches(const char* name) const { return fnmatch(mask_.c_str(), name, 0) == 0; }
