// SPDX-License-Identifier: MIT
// A stdio stream whose writes and close are calls into the test, as the
// writer's cases need to see and fail each write. glibc and musl make one
// with fopencookie, macOS and the BSDs with funopen:
// callback_stream_fopencookie.cpp and callback_stream_funopen.cpp.

#ifndef LISTDIR_TESTS_CALLBACK_STREAM_H_
#define LISTDIR_TESTS_CALLBACK_STREAM_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

struct StreamCallbacks {
  // Takes up to `size` bytes; returns how many, or -1 with errno set.
  ssize_t (*write)(void* context, const char* data, std::size_t size);
  // Returns 0, or -1 with errno set (or left as it was).
  int (*close)(void* context);
};

// A stream for writing, open until fclose(), which calls `callbacks.close`.
std::FILE* open_callback_stream(void* context, const StreamCallbacks& callbacks);

#endif  // LISTDIR_TESTS_CALLBACK_STREAM_H_
