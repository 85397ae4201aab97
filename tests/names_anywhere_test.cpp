// SPDX-License-Identifier: MIT
// The readdir(3) and Windows backends promise nothing of the memory that
// holds a name: it may end with the name's terminating byte, where a word
// read of the name's last bytes would go past it. The tool copies each name
// as DirSearch says that its backend holds it, so a name at the very end of
// an allocation must be copied without such a read, which memcheck and
// AddressSanitizer see.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "dir_search.h"
#include "fixture.h"
#include "output_writer.h"
#include "word_copy.h"

namespace {

TEST(NamesAnywhere, ANameThatEndsItsAllocationIsCopiedWithinIt) {
  const TempDir dir;
  const std::string path = dir.path() + "/lines";
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  std::string expected;
  {
    OutputWriter out(stream);
    const LineStart start("dir", '\\');
    for (std::size_t size = 1; size <= 3 * word_copy::kWord; ++size) {
      // Only the name and its terminating byte, as a C library may hold it.
      const std::unique_ptr<char[]> name(new char[size + 1]);
      std::memset(name.get(), 'a' + static_cast<char>(size % 26), size);
      name[size] = '\0';
      const std::string_view found(name.get(), size);
      ASSERT_TRUE(out.put_line<DirSearch::kNamesInWords>(start, found));
      expected += "dir\\" + std::string(found) + "\n";
    }
    ASSERT_EQ(out.finish(), 0);
  }
  std::ifstream written(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << written.rdbuf();
  EXPECT_EQ(bytes.str(), expected);
}

}  // namespace
