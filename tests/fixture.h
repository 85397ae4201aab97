// SPDX-License-Identifier: MIT
// Directories made by a test, and what the tool should print for them.

#ifndef LISTDIR_TESTS_FIXTURE_H_
#define LISTDIR_TESTS_FIXTURE_H_

#include <string>
#include <vector>

// A directory made for one test and removed with everything in it after.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Makes an empty file or a directory at `relative` below path(), and
  // returns its whole path.
  std::string add_file(const std::string& relative) const;
  std::string add_dir(const std::string& relative) const;

  // Makes a directory at `relative` with `count` empty files of names some
  // 30 bytes long, each `prefix` and a number: in the thousands, enough for
  // many directory reads and many writes of output.
  std::string add_dir_of_files(const std::string& relative, int count,
                               const std::string& prefix = "file-with-a-longish-name-") const;

  // Makes an empty file at the whole path `path`.
  static void touch(const std::string& path);

 private:
  std::string path_;
};

// The names in `directory` in the order that readdir(3) gives them; on
// Windows, in no order.
std::vector<std::string> names_in_read_order(const std::string& directory);

// What the tool prints for a listing of `names`, given `argument`.
std::string listing(const std::string& argument, const std::vector<std::string>& names,
                    const std::string& newline = "\n");

// The failure line for `pattern` and `error`:
// "함수 _findfirst() [PATTERN] 실패: ERROR" in CP949.
std::string failure_line(const std::string& pattern, int error, const std::string& newline = "\n");

#endif  // LISTDIR_TESTS_FIXTURE_H_
