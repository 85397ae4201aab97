// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdint>

#include "process_handles.h"

// Counted by asking each handle value in turn, as kernel handles are
// multiples of 4: wine's GetProcessHandleCount always answers 0.
int open_handle_count() {
  int count = 0;
  for (std::uintptr_t value = 4; value < 65536; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
    }
  }
  return count;
}

std::vector<int> open_descriptors() { return {}; }

bool closes_on_exec(int /*fd*/) { return false; }
