#include "output_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

}  // namespace

TEST(OutputWriter, WritesEveryByteInOrder) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    OutputWriter out(file);
    // Pieces of every size around the buffer's, so that each way through
    // put() is taken, with NUL and high bytes among them.
    for (std::size_t size : {0u, 1u, 7u, 65535u, 65536u, 65537u, 200000u, 3u}) {
      std::string piece(size, '\0');
      for (std::size_t i = 0; i < size; ++i) {
        piece[i] = static_cast<char>(i * 131 + size);
      }
      out.put(piece);
      out.put('\n');
      expected += piece + '\n';
    }
    for (int value : {0, -1, 2, INT_MIN, INT_MAX}) {
      out.put_decimal(value);
      expected += std::to_string(value);
    }
    EXPECT_EQ(out.finish(), 0);
    EXPECT_FALSE(out.failed());
  }
  EXPECT_EQ(contents(file), expected);
  std::fclose(file);
}

TEST(OutputWriter, KeepsTheFirstWriteError) {
  struct Case {
    const char* name;
    void (*write)(OutputWriter& out);
  };
  const Case cases[] = {
      {"failure on the last bytes, found by finish",
       [](OutputWriter& out) {
         out.put('x');
         EXPECT_FALSE(out.failed());  // still in the buffer
       }},
      {"failure on a large piece, kept for what follows",
       [](OutputWriter& out) {
         out.put("small");
         out.put(std::string(100000, 'x'));
         EXPECT_TRUE(out.failed());
         out.put("more");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    OutputWriter out(full);
    c.write(out);
    EXPECT_EQ(out.finish(), ENOSPC);
    EXPECT_TRUE(out.failed());
    std::fclose(full);
  }
}
