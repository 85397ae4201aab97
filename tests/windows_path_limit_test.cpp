// SPDX-License-Identifier: MIT
// The longest folder path that the Windows runtime's search takes: it
// counts characters, not bytes, so under a code page of two-byte characters
// a path of more than 260 bytes lists. Run with the ANSI code page 949
// (under wine: LANG=ko_KR.UTF-8, with that locale made).

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

// "한글" and "파일" in code page 949.
const std::string kHangul = "\xC7\xD1\xB1\xDB";
const std::string kFile = "\xC6\xC4\xC0\xCF.txt";

// `text` in the ANSI code page, as UTF-16.
std::wstring wide(const std::string& text) {
  std::wstring result(text.size(), L'\0');
  result.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          static_cast<int>(result.size()))));
  return result;
}

// Makes the folder `path`, named in the ANSI code page, with one file in
// it; false where Windows refuses a path this long. The wide calls take
// longer paths than the ANSI ones.
bool make_folder_with_a_file(const std::string& path) {
  if (CreateDirectoryW(wide(path).c_str(), nullptr) == 0) {
    return false;
  }
  const HANDLE file = CreateFileW(wide(path + "\\" + kFile).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, 0, nullptr);
  return file != INVALID_HANDLE_VALUE && CloseHandle(file) != 0;
}

class WindowsPathLimit : public testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 949) {
      GTEST_SKIP() << "needs the ANSI code page 949, and this one is " << GetACP()
                   << " (under wine: LANG=ko_KR.UTF-8, with that locale made)";
    }
  }
};

}  // namespace

TEST_F(WindowsPathLimit, CountsCharactersNotBytes) {
  TempDir fixture;
  // Three folders of 40 Hangul characters each: 120 characters in 240
  // bytes, each name no longer than a Linux file system takes under wine.
  std::string folder = windows_path(fixture.path());
  for (int level = 0; level < 3; ++level) {
    folder += "\\";
    for (int i = 0; i < 20; ++i) {
      folder += kHangul;
    }
    if (level < 2) {
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
  }
  ASSERT_TRUE(make_folder_with_a_file(folder)) << folder;
  const std::size_t characters = folder.size() - 120;
  ASSERT_GT(folder.size(), 260u);
  ASSERT_LE(characters, 256u) << "the temporary folder's path is too long for this case";

  const ToolRun run = run_listdir({folder});
  EXPECT_EQ(run.out, listing(folder, {".", "..", kFile}, "\r\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST_F(WindowsPathLimit, EndsAtTwoHundredFiftySixCharacters) {
  TempDir fixture;
  const std::string base = windows_path(fixture.path()) + "\\";
  ASSERT_LT(base.size(), 200u);
  struct Case {
    std::size_t characters;
    bool lists;
  };
  for (const Case& c : {Case{256, true}, Case{257, false}}) {
    SCOPED_TRACE(c.characters);
    const std::string folder = base + std::string(c.characters - base.size(), c.lists ? 'l' : 'f');
    if (!make_folder_with_a_file(folder) && c.lists) {
      GTEST_SKIP() << "Windows does not make a folder of " << c.characters
                   << " characters here (long paths are off)";
    }
    const ToolRun run = run_listdir({folder});
    EXPECT_EQ(run.out, c.lists ? listing(folder, {".", "..", kFile}, "\r\n")
                               : failure_line(folder + "\\*.*", ENOENT, "\r\n"));
    EXPECT_EQ(run.exit_status, 0);
  }
}
