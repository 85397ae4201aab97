// SPDX-License-Identifier: MIT
#include "output_writer.h"

#include <cerrno>
#include <charconv>
#include <limits>

OutputWriter::OutputWriter(std::FILE* stream) : stream_(stream) {
  // The buffer here is the only one: stdio passes each piece straight on.
  std::setvbuf(stream_, nullptr, _IONBF, 0);
}

void OutputWriter::put_decimal(int value) {
  char digits[std::numeric_limits<int>::digits10 + 2];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  put(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

int OutputWriter::finish() {
  drain();
  // Some file systems, NFS among them, report a failed write only at close.
  errno = 0;
  if (std::fclose(stream_) != 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  return error_;
}

void OutputWriter::put_past_buffer(std::string_view bytes) {
  drain();
  if (bytes.size() < kBufferSize) {
    put(bytes);
  } else {
    write_out(bytes.data(), bytes.size());
  }
}

void OutputWriter::drain() {
  write_out(buffer_, used_);
  used_ = 0;
}

void OutputWriter::write_out(const char* bytes, std::size_t size) {
  if (error_ != 0 || size == 0) {
    return;
  }
  errno = 0;
  if (std::fwrite(bytes, 1, size, stream_) != size) {
    error_ = errno != 0 ? errno : EIO;
  }
}
