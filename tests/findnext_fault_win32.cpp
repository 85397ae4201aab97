// SPDX-License-Identifier: MIT
// Linked into a Windows build of the tool in place of the C runtime's
// _findnext64, which the inline _findnext64i32 calls: when set, after
// LISTDIR_FINDNEXT_SUCCEEDS further entries, the next call fails with errno
// LISTDIR_FINDNEXT_ERRNO, as a failing disk or network share would make
// the runtime's own search fail. io.h stays out, as it declares the
// function an import.

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

struct __finddata64_t;

namespace {

using FindNext = int(__cdecl*)(intptr_t, __finddata64_t*);

int number_from_environment(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : otherwise;
}

int calls = 0;

}  // namespace

extern "C" {

int __cdecl _findnext64(intptr_t handle, __finddata64_t* found) {
  if (calls++ == number_from_environment("LISTDIR_FINDNEXT_SUCCEEDS", -1)) {
    // Without a number to give, the failing call leaves errno as it is.
    if (std::getenv("LISTDIR_FINDNEXT_ERRNO") != nullptr) {
      errno = number_from_environment("LISTDIR_FINDNEXT_ERRNO", 0);
    }
    return -1;
  }
  const auto runtime_findnext = reinterpret_cast<FindNext>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_findnext64")));
  const int found_one = runtime_findnext(handle, found);
  // A call that succeeds may leave errno set, as C runtimes do.
  if (found_one == 0 && std::getenv("LISTDIR_FINDNEXT_LEAVES") != nullptr) {
    errno = number_from_environment("LISTDIR_FINDNEXT_LEAVES", 0);
  }
  return found_one;
}

// Calls that go through the import pointer come here too.
FindNext __imp__findnext64 = _findnext64;
}
