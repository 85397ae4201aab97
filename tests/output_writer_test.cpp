// SPDX-License-Identifier: MIT
#include "output_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "callback_stream.h"
#include "word_copy.h"

namespace {

constexpr std::size_t kBuffer = OutputWriter::kBufferSize;

// A stream that sees each write as the file behind stdout would: it keeps
// the bytes and the size of every write that reaches it, and fails on
// demand, as a full disk, a short write or a failing close does.
struct RecordingStream {
  // Writes from this one on (counted from 1) fail with `write_error`;
  // 0: none fails.
  int failing_write = 0;
  int write_error = 0;
  // Bytes accepted before writes come up short, as at a file size limit.
  std::size_t capacity = SIZE_MAX;
  int close_error = 0;
  // The close fails without setting errno, as some streams' closes do.
  bool close_fails_silently = false;

  std::vector<std::size_t> write_sizes{};  // every write tried, in order
  std::string bytes{};                     // what the writes that took held
  bool closed = false;

  // A stream over this record, to be closed by OutputWriter::finish().
  std::FILE* open() {
    return open_callback_stream(this, {&RecordingStream::write, &RecordingStream::close});
  }

 private:
  static ssize_t write(void* context, const char* data, std::size_t size) {
    auto* self = static_cast<RecordingStream*>(context);
    self->write_sizes.push_back(size);
    if (self->failing_write != 0 &&
        self->write_sizes.size() >= static_cast<std::size_t>(self->failing_write)) {
      errno = self->write_error;
      return -1;
    }
    const std::size_t taken = std::min(size, self->capacity - self->bytes.size());
    self->bytes.append(data, taken);
    return static_cast<ssize_t>(taken);
  }

  static int close(void* context) {
    auto* self = static_cast<RecordingStream*>(context);
    self->closed = true;
    if (self->close_error != 0) {
      errno = self->close_error;
      return -1;
    }
    return self->close_fails_silently ? -1 : 0;
  }
};

// `size` bytes that differ from one place to the next, NUL and high bytes
// among them, so that a byte out of place shows.
std::string piece(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 131 + seed);
  }
  return bytes;
}

}  // namespace

TEST(OutputWriter, WritesEveryByteInOrder) {
  RecordingStream stream;
  std::string expected;
  {
    OutputWriter out(stream.open());
    // Pieces of every size around the buffer's, so that each way through
    // put() is taken.
    unsigned seed = 0;
    for (std::size_t size : {0u, 1u, 7u, 65535u, 65536u, 65537u, 200000u, 3u}) {
      const std::string bytes = piece(size, ++seed);
      out.put(bytes);
      out.put('\n');
      out.put_line(LineStart(bytes, '\\'), "rest");
      expected.append(bytes).append("\n").append(bytes).append("\\rest\n");
    }
    for (int value : {0, -1, 2, INT_MIN, INT_MAX}) {
      out.put_decimal(value);
      expected += std::to_string(value);
    }
    EXPECT_EQ(out.finish(), 0);
    EXPECT_FALSE(out.failed());
  }
  EXPECT_TRUE(stream.bytes == expected);  // too large to print
  EXPECT_TRUE(stream.closed);
}

// Where the output is cut into writes: the buffer is written out whole, a
// piece that cannot fit goes out on its own, and stdio adds no cuts of its
// own. Each case ends with finish().
TEST(OutputWriter, WritesWholeBuffersAtItsEdges) {
  struct Case {
    const char* name;
    void (*write)(OutputWriter& out, std::string& expected);
    std::vector<std::size_t> write_sizes;
  };
  const Case cases[] = {
      {"output smaller than the buffer goes out in one write",
       [](OutputWriter& out, std::string& expected) {
         for (int line = 0; line < 1000; ++line) {
           out.put_line(LineStart("dir", '\\'), "name-" + std::to_string(line));
           expected += "dir\\name-" + std::to_string(line) + "\n";
         }
       },
       {12890}},
      {"a line that ends at the buffer's end",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer - 11, 1);
         out.put(expected);
         out.put_line(LineStart("start", '/'), "rest");
         expected += "start/rest\n";
       },
       {kBuffer}},
      {"a line that ends one byte past the buffer's end",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer - 10, 2);
         out.put(expected);
         out.put_line(LineStart("start", '/'), "rest");
         expected += "start/rest\n";
       },
       {kBuffer, 1}},
      {"a piece that ends at the buffer's end",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer - 1, 3);
         out.put(expected);
         out.put("x");
         expected += "x";
       },
       {kBuffer}},
      {"a byte after a full buffer",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer, 4);
         out.put(expected);
         out.put('x');
         expected += "x";
       },
       {kBuffer, 1}},
      {"a piece larger than the buffer, one byte short of full",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer - 1, 5);
         out.put(expected);
         const std::string large = piece(kBuffer + 1000, 6);
         out.put(large);
         out.put("after");
         expected += large + "after";
       },
       {kBuffer - 1, kBuffer + 1000, 5}},
      {"a line larger than the buffer, one byte short of full",
       [](OutputWriter& out, std::string& expected) {
         expected = piece(kBuffer - 1, 7);
         out.put(expected);
         const std::string large = piece(kBuffer + 1000, 8);
         out.put_line(LineStart("start", '/'), large);
         expected += "start/" + large + "\n";
       },
       {kBuffer - 1, 6, kBuffer + 1000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStream stream;
    std::string expected;
    OutputWriter out(stream.open());
    c.write(out, expected);
    EXPECT_EQ(out.finish(), 0);
    EXPECT_EQ(stream.write_sizes, c.write_sizes);
    EXPECT_TRUE(stream.bytes == expected);  // too large to print
  }
}

TEST(OutputWriter, KeepsTheFirstFailureAndWritesNoMore) {
  struct Case {
    const char* name;
    RecordingStream stream;
    int error;           // what finish() returns
    std::size_t writes;  // how many writes were tried
    std::size_t kept;    // how many bytes reached the stream
  };
  // Each case puts a buffer and a half, then a large piece, then a little.
  Case cases[] = {
      {"the first write fails", {1, EIO}, EIO, 1, 0},
      {"a later write fails", {2, ENOSPC}, ENOSPC, 2, kBuffer + kBuffer / 2},
      {"a write comes up short", {0, 0, kBuffer + 10}, EIO, 1, kBuffer + 10},
      {"the close fails", {0, 0, SIZE_MAX, EIO}, EIO, 3, 3 * kBuffer + 5},
      {"the close fails after a write", {1, ENOSPC, SIZE_MAX, EIO}, ENOSPC, 1, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputWriter out(c.stream.open());
    out.put(piece(kBuffer + kBuffer / 2, 1));
    out.put(piece(kBuffer + kBuffer / 2, 2));
    out.put("tail\n");
    EXPECT_EQ(out.finish(), c.error);
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(c.stream.write_sizes.size(), c.writes);
    EXPECT_EQ(c.stream.bytes.size(), c.kept);
    EXPECT_TRUE(c.stream.closed);
  }
}

TEST(OutputWriter, PutLineSaysSoWhereTheOutputFails) {
  RecordingStream stream{1, EIO};
  OutputWriter out(stream.open());
  const std::string name(99 - 4, 'n');  // lines of 100 bytes: 655 fit the buffer
  int lines_taken = 0;
  while (out.put_line(LineStart("dir", '\\'), name)) {
    ++lines_taken;
    ASSERT_LT(lines_taken, 1000) << "the failed write went unnoticed";
  }
  EXPECT_EQ(lines_taken, static_cast<int>(kBuffer / 100));
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.finish(), EIO);
  // The line that found the failure had its start in the buffer already.
  EXPECT_EQ(stream.write_sizes, std::vector<std::size_t>{kBuffer / 100 * 100 + 4});
}

// The number told is the failure's own: an interrupted write is a failure
// too, and where a failure sets no errno, a number left over from some
// earlier call is not taken for it.
TEST(OutputWriter, TellsTheFailuresOwnNumber) {
  struct Case {
    const char* name;
    RecordingStream stream;
    bool writes;  // whether anything is put before finish()
    int error;
  };
  RecordingStream silent_close;
  silent_close.close_fails_silently = true;
  Case cases[] = {
      {"a write interrupted by a signal", {1, EINTR}, true, EINTR},
      {"a write that comes up short", {0, 0, 100}, true, EIO},
      {"a close that fails without a number", silent_close, true, EIO},
      {"a close that fails without a number, with nothing written", silent_close, false, EIO},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputWriter out(c.stream.open());
    if (c.writes) {
      errno = ELOOP;  // left over from some earlier call
      out.put(piece(kBuffer + kBuffer / 2, 1));
      errno = ELOOP;
      out.put("tail\n");
    }
    errno = ELOOP;
    EXPECT_EQ(out.finish(), c.error);
    EXPECT_TRUE(c.stream.closed);
  }
}

namespace {

// A name as the kernel's directory records hold it: at `offset` in storage
// aligned to 8 bytes, its NUL after it and the storage padded to the next
// multiple of 8, with not a byte more, so that AddressSanitizer and
// valgrind see any word read past the record. The bytes before the name
// stand for the record's header and are never zero.
class PaddedName {
 public:
  PaddedName(const std::string& name, std::size_t offset)
      : size_((offset + name.size() + 1 + 7) / 8 * 8),
        storage_(static_cast<char*>(std::aligned_alloc(8, size_))) {
    std::memset(storage_, 0x5A, offset);
    std::memcpy(storage_ + offset, name.data(), name.size());
    std::memset(storage_ + offset + name.size(), 0, size_ - offset - name.size());
    name_ = std::string_view(storage_ + offset, name.size());
  }
  ~PaddedName() { std::free(storage_); }
  PaddedName(const PaddedName&) = delete;
  PaddedName& operator=(const PaddedName&) = delete;

  std::string_view name() const { return name_; }

 private:
  std::size_t size_;
  char* storage_;
  std::string_view name_;
};

// A destination as the writer's: a power of two bytes and the slack.
char destination[512 + word_copy::kSlack];

}  // namespace

// Both ways of copy_from_words(), the words of little-endian machines and
// the portable one that other byte orders take, copy every length at every
// alignment of the source, write nothing before the copy, and read nothing
// past the record (under the sanitizers). A big-endian build has the
// portable way alone, which it proves on its own byte order.
TEST(WordCopy, CopiesNamesFromRecordsAtEveryLengthAndAlignment) {
  const std::vector<bool> ways =
      word_copy::kInWords ? std::vector<bool>{true, false} : std::vector<bool>{false};
  for (std::size_t offset : {19u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    for (std::size_t size = 0; size <= 255; ++size) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", size " + std::to_string(size));
      std::string no_nul = piece(size, static_cast<unsigned>(size));
      for (char& byte : no_nul) {
        byte = byte == '\0' ? '0' : byte;
      }
      const PaddedName record(no_nul, offset);
      for (bool words : ways) {
        std::memset(destination, '#', sizeof destination);
        const std::size_t to = 1 + size % 13;
        if (words) {
          word_copy::copy_from_words<true>(destination, to, record.name().data(), size);
        } else {
          word_copy::copy_from_words<false>(destination, to, record.name().data(), size);
        }
        EXPECT_EQ(std::string(destination, to), std::string(to, '#')) << "words " << words;
        EXPECT_EQ(std::string(destination + to, size), no_nul) << "words " << words;
      }
    }
  }
}

// Lines of every start from 0 to 40 bytes and one of 4,000, each with
// names of 1 to 255 bytes from records, and lines that end one byte before
// the buffer's end, at it and one byte past it: every byte as put, none
// lost or added where the buffer is written out.
TEST(OutputWriter, PutsLinesOfEveryStartAndNameLength) {
  std::vector<std::size_t> start_sizes;
  for (std::size_t size = 0; size <= 40; ++size) {
    start_sizes.push_back(size);
  }
  // Around the most that a padded copy holds, its separator included.
  for (std::size_t size = LineStart::kPaddedSize - 3; size <= LineStart::kPaddedSize + 1; ++size) {
    start_sizes.push_back(size);
  }
  start_sizes.push_back(4000);
  for (std::size_t start_size : start_sizes) {
    SCOPED_TRACE("start of " + std::to_string(start_size) + " bytes");
    const std::string start_bytes = piece(start_size, 7);
    const LineStart start(start_bytes, '\\');
    RecordingStream stream;
    std::string expected;
    OutputWriter out(stream.open());
    for (std::size_t size = 1; size <= 255; ++size) {
      std::string name = piece(size, static_cast<unsigned>(size * 3));
      for (char& byte : name) {
        byte = byte == '\0' ? 'z' : byte;
      }
      const PaddedName record(name, 19);
      EXPECT_TRUE(out.put_line<true>(start, record.name()));
      EXPECT_TRUE(out.put_line<false>(start, name));
      for (int copy = 0; copy < 2; ++copy) {
        expected.append(start_bytes).append("\\").append(name).append("\n");
      }
    }
    // Lines of 20-byte names that end one byte before the buffer's end, at
    // it and one byte past it, after bytes put to leave the room for each.
    const std::size_t line = start_size + 1 + 20 + 1;
    for (std::size_t room_wanted : {line + 1, line, line - 1}) {
      for (;;) {
        const std::size_t room = kBuffer - (expected.size() - stream.bytes.size());
        const std::string filler = piece(room >= room_wanted ? room - room_wanted : room + 1, 9);
        out.put(filler);
        expected += filler;
        if (room >= room_wanted) {
          break;
        }
      }
      const PaddedName record(std::string(20, 'e'), 19);
      EXPECT_TRUE(out.put_line<true>(start, record.name()));
      expected += start_bytes + "\\" + std::string(20, 'e') + "\n";
    }
    EXPECT_EQ(out.finish(), 0);
    EXPECT_TRUE(stream.bytes == expected);  // too large to print
  }
}
