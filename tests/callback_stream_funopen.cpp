// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdio>

#include "callback_stream.h"

namespace {

// Backs a stdio stream with a test's callbacks through funopen, one heap cookie per stream, freed
// when the stream closes.
struct Cookie {
  void* context;
  StreamCallbacks callbacks;
};

int write_to(void* cookie, const char* data, int size) {
  const auto* self = static_cast<Cookie*>(cookie);
  // A -1 passes through as it is, since funopen's write reports failure that way.
  return static_cast<int>(
      self->callbacks.write(self->context, data, static_cast<std::size_t>(size)));
}

int close_of(void* cookie) {
  const auto* self = static_cast<Cookie*>(cookie);
  const int closed = self->callbacks.close(self->context);
  delete self;
  return closed;
}

}  // namespace

std::FILE* open_callback_stream(void* context, const StreamCallbacks& callbacks) {
  return funopen(new Cookie{context, callbacks}, nullptr, &write_to, nullptr, &close_of);
}
