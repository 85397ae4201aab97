// SPDX-License-Identifier: MIT
#include "fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string name = std::string(base != nullptr ? base : "/tmp") + "/listdir-test.XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = name;
}

TempDir::~TempDir() {
  // Tests may leave directories without permissions; give them back first.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::add_file(const std::string& relative) const {
  std::string whole = path_ + "/" + relative;
  touch(whole);
  return whole;
}

void TempDir::touch(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot make " + path);
  }
  close(fd);
}

std::string TempDir::add_dir(const std::string& relative) const {
  std::string whole = path_ + "/" + relative;
  if (mkdir(whole.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot make " + whole);
  }
  return whole;
}

std::string TempDir::add_dir_of_files(const std::string& relative, int count) const {
  std::string dir = add_dir(relative);
  for (int i = 0; i < count; ++i) {
    touch(dir + "/file-with-a-longish-name-" + std::to_string(i));
  }
  return dir;
}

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

std::string listing(const std::string& argument, const std::vector<std::string>& names,
                    const std::string& newline) {
  std::string lines;
  for (const std::string& name : names) {
    lines.append(argument).append("\\").append(name).append(newline);
  }
  return lines;
}

std::string failure_line(const std::string& pattern, int error, const std::string& newline) {
  return "\xC7\xD4\xBC\xF6 _findfirst() [" + pattern +
         "] \xBD\xC7\xC6\xD0: " + std::to_string(error) + newline;
}
