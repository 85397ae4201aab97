// SPDX-License-Identifier: MIT
// The one way out to standard output: bytes are gathered in a buffer of a
// fixed size, written out in large pieces in order, and the first failed
// write is kept, so that lost output is never taken for success.

#ifndef LISTDIR_OUTPUT_WRITER_H_
#define LISTDIR_OUTPUT_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

class OutputWriter {
 public:
  // Small enough to stay within a few pages of memory, large enough that
  // writing costs a fraction of reading the directory.
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  // Takes over `stream`, which must not have been written to yet.
  explicit OutputWriter(std::FILE* stream);
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Appends `bytes` as they are.
  void put(std::string_view bytes) {
    if (bytes.size() > kBufferSize - used_) {
      put_past_buffer(bytes);
      return;
    }
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void put(char byte) {
    if (used_ == kBufferSize) {
      drain();
    }
    buffer_[used_++] = byte;
  }

  // Appends `start`, `separator`, `rest` and a line feed: the one call per
  // entry line, so that the buffer is looked at once per line. Returns
  // false when the output fails as this call makes room for the line,
  // which is where any failure is found, so that the caller can stop at
  // once; the fast path leaves failed() unasked.
  bool put_line(std::string_view start, char separator, std::string_view rest) {
    const std::size_t size = start.size() + 1 + rest.size() + 1;
    if (size > kBufferSize - used_) {
      put(start);
      put(separator);
      put(rest);
      put('\n');
      return !failed();
    }
    // In this order, little has to be kept across the two copies.
    char* const at = buffer_ + used_;
    used_ += size;
    at[start.size()] = separator;
    at[size - 1] = '\n';
    std::memcpy(at, start.data(), start.size());
    std::memcpy(at + start.size() + 1, rest.data(), rest.size());
    return true;
  }

  // Appends `value` in signed decimal.
  void put_decimal(int value);

  // Whether a write has failed already; what follows it is dropped.
  bool failed() const { return error_ != 0; }

  // Writes out what is buffered and closes the stream, the last use of the
  // writer. Returns 0, or the error number of the first write that failed,
  // the close counting as a write.
  int finish();

 private:
  void put_past_buffer(std::string_view bytes);
  void drain();
  void write_out(const char* bytes, std::size_t size);

  std::FILE* stream_;
  int error_ = 0;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

#endif  // LISTDIR_OUTPUT_WRITER_H_
