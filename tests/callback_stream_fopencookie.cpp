// SPDX-License-Identifier: MIT
#include <cstdio>

#include "callback_stream.h"

namespace {

// Backs a stdio stream with a test's callbacks: each open allocates one of these, stdio passes it
// to every write, and the close frees it.
struct Cookie {
  void* context;
  StreamCallbacks callbacks;
};

ssize_t write_to(void* cookie, const char* data, std::size_t size) {
  const auto* self = static_cast<Cookie*>(cookie);
  const ssize_t taken = self->callbacks.write(self->context, data, size);
  return taken < 0 ? 0 : taken;  // how a cookie stream's write fails
}

int close_of(void* cookie) {
  const auto* self = static_cast<Cookie*>(cookie);
  const int closed = self->callbacks.close(self->context);
  delete self;
  return closed;
}

}  // namespace

std::FILE* open_callback_stream(void* context, const StreamCallbacks& callbacks) {
  // Static, as it is the same for every stream; the null entries are read and seek.
  static const cookie_io_functions_t functions = {nullptr, &write_to, nullptr, &close_of};
  return fopencookie(new Cookie{context, callbacks}, "w", functions);
}
