// SPDX-License-Identifier: MIT
#include "fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// Makes throwaway directory trees for tests and builds the text expected from listing them. The
// constructor stores its randomly named folder in path_, which the add functions prefix to
// relative paths and the destructor empties and removes. Making an entry throws std::runtime_error
// if its name is taken or cannot be made. The two text builders only join strings.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  const fs::path folder = base != nullptr ? fs::path(base) : fs::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = folder / ("listdir-test." + std::to_string(random() % 1000000000));
    std::error_code error;
    // False without an error means the name already exists, so an existing folder is not adopted
    // and the next attempt draws another number.
    if (fs::create_directory(name, error)) {
      fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace, error);
      path_ = name.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a folder in " + folder.string());
}

TempDir::~TempDir() {
  // Tests may leave directories without permissions; give them back first.
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      // This must precede the increment, which opens the directory to descend into it.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string TempDir::add_file(const std::string& relative) const {
  std::string whole = path_ + "/" + relative;
  touch(whole);
  return whole;
}

void TempDir::touch(const std::string& path) {
  std::error_code error;
  // Opening alone would truncate an existing file, hence the check first; the temporary stream
  // closes at once, leaving an empty file.
  if (fs::exists(path, error) || !std::ofstream(path, std::ios::binary)) {
    throw std::runtime_error("cannot make " + path);
  }
}

std::string TempDir::add_dir(const std::string& relative) const {
  std::string whole = path_ + "/" + relative;
  std::error_code error;
  if (!fs::create_directory(whole, error)) {
    throw std::runtime_error("cannot make " + whole);
  }
  return whole;
}

std::string TempDir::add_dir_of_files(const std::string& relative, int count,
                                      const std::string& prefix) const {
  std::string dir = add_dir(relative);
  for (int i = 0; i < count; ++i) {
    touch(dir + "/" + (prefix + std::to_string(i)));
  }
  return dir;
}

std::string listing(const std::string& argument, const std::vector<std::string>& names,
                    const std::string& newline) {
  std::string lines;
  for (const std::string& name : names) {
    // The backslash is added even after a separator: "d/" with "a" gives "d/\a".
    lines.append(argument).append("\\").append(name).append(newline);
  }
  return lines;
}

std::string failure_line(const std::string& pattern, int error, const std::string& newline) {
  return "\xC7\xD4\xBC\xF6 _findfirst() [" + pattern +
         "] \xBD\xC7\xC6\xD0: " + std::to_string(error) + newline;
}
