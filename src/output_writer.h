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

#include "word_copy.h"

// The start of every line of a listing, the same on each: the directory
// and its separator. Up to kPaddedSize bytes are copied once into whole
// words of their own, so that each line copies them a word at a time; a
// longer start costs a memcpy a line from where it is, which is then a
// small part of the line's cost.
class LineStart {
 public:
  static constexpr std::size_t kPaddedSize = word_copy::kPaddedWords * word_copy::kWord;

  // `start` must outlive this.
  LineStart(std::string_view start, char separator)
      : start_(start),
        separator_(separator),
        size_(start.size() + 1),
        words_((size_ + word_copy::kWord - 1) / word_copy::kWord) {
    if (size_ <= kPaddedSize) {
      std::memcpy(padded_, start.data(), start.size());
      padded_[start.size()] = separator;
    }
  }

  // The start's bytes, separator included.
  std::size_t size() const { return size_; }

  // Writes the start at offset `to` of `buffer`, as word_copy's copies
  // write, and up to a word - 1 bytes of no meaning past it.
  template <std::size_t kSize>
  void copy_to(char (&buffer)[kSize], std::size_t to) const {
    if (size_ <= kPaddedSize) {
      word_copy::copy_padded(buffer, to, padded_, words_);
    } else {
      std::memcpy(buffer + to, start_.data(), start_.size());
      buffer[to + start_.size()] = separator_;
    }
  }

 private:
  friend class OutputWriter;

  std::string_view start_;
  char separator_;
  std::size_t size_;
  std::size_t words_;  // how many words of padded_ it takes
  alignas(word_copy::Word) char padded_[kPaddedSize] = {};
};

class OutputWriter {
 public:
  // Small enough to stay within a few pages of memory, large enough that
  // writing costs a fraction of reading the directory.
  // A power of two, as word_copy's stores take.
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

  // Appends `start`, `rest` and a line feed: the one call per entry line,
  // so that the buffer is looked at once per line. Returns false when the
  // output fails as this call makes room for the line, which is where any
  // failure is found, so that the caller can stop at once; the fast path
  // leaves failed() unasked. `kRestInWords`: whether `rest` is held as
  // word_copy::copy_from_words() reads it, as the names of the kernel's
  // directory records are.
  template <bool kRestInWords = false>
  bool put_line(const LineStart& start, std::string_view rest) {
    const std::size_t size = start.size() + rest.size() + 1;
    if (size > kBufferSize - used_) {
      put(start.start_);
      put(start.separator_);
      put(rest);
      put('\n');
      return !failed();
    }
    // In this order, each copy's words past its end land where the next
    // one writes, and the last one's in the buffer's slack.
    const std::size_t at = used_;
    used_ += size;
    start.copy_to(buffer_, at);
    if constexpr (kRestInWords) {
      word_copy::copy_from_words(buffer_, at + start.size(), rest.data(), rest.size());
    } else {
      std::memcpy(buffer_ + at + start.size(), rest.data(), rest.size());
    }
    buffer_[at + size - 1] = '\n';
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
  // The slack takes the words that a line's copies write past its end.
  char buffer_[kBufferSize + word_copy::kSlack];
};

#endif  // LISTDIR_OUTPUT_WRITER_H_
