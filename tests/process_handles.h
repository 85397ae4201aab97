// SPDX-License-Identifier: MIT
// What the test process holds open, to see what a search leaves behind:
// process_handles_posix.cpp and process_handles_win32.cpp.

#ifndef LISTDIR_TESTS_PROCESS_HANDLES_H_
#define LISTDIR_TESTS_PROCESS_HANDLES_H_

#include <vector>

// How many handles the process holds: descriptors on POSIX, kernel handles
// on Windows.
int open_handle_count();

// POSIX: the descriptors open in the process, in order.
std::vector<int> open_descriptors();

// POSIX: whether descriptor `fd` is closed in a program the process runs.
bool closes_on_exec(int fd);

#endif  // LISTDIR_TESTS_PROCESS_HANDLES_H_
