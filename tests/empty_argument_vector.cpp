// SPDX-License-Identifier: MIT
// Preloaded into the tool, makes its start hand main() an empty argument
// vector, as FreeBSD, macOS and Linux before 5.18 do for a program started
// with none: newer Linux kernels put an empty program name in, so only this
// shows that path here. For a dynamically linked glibc build.

#include <dlfcn.h>

namespace {
using Main = int (*)(int, char**, char**);
using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
}  // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's own, interposed
extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtld_fini)(), void* stack_end) {
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  // The vector's terminating null pointer is an empty vector of its own,
  // followed by the same environment.
  return start(main, 0, argv + argc, init, fini, rtld_fini, stack_end);
}
