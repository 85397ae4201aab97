// SPDX-License-Identifier: MIT
// Hostile arguments against the pattern handling of the POSIX backend. The
// input is an argument and, after its first NUL, a raw pattern and then an
// entry name. Whatever they hold, building the pattern, splitting it and
// selecting names must neither crash nor break the split's promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dir_search.h"
#include "posix_pattern.h"

namespace {

void require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// What every split promises, whatever the pattern.
PatternParts checked_split(std::string_view pattern) {
  PatternParts parts = split_pattern(pattern);
  require(!parts.directory.empty());
  require(parts.directory.find('\\') == std::string::npos);
  require(parts.mask.find_first_of("\\/") == std::string::npos);
  require(parts.mask.size() < pattern.size() || parts.directory == ".");
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first_nul = input.find('\0');
  const std::string_view argument = input.substr(0, first_nul);

  // The tool's own pattern always ends in a mask that selects every name.
  const std::string pattern = search_pattern(argument);
  const PatternParts parts = checked_split(pattern);
  require(parts.mask == "*.*");
  require(EntryMask(parts.mask).selects(std::string(argument).c_str()));

  if (first_nul != std::string_view::npos) {
    const std::string_view rest = input.substr(first_nul + 1);
    const std::size_t second_nul = rest.find('\0');
    const PatternParts raw = checked_split(rest.substr(0, second_nul));
    const std::string name(second_nul == std::string_view::npos ? "" : rest.substr(second_nul + 1));
    EntryMask(raw.mask).selects(name.c_str());
  }
  return 0;
}
