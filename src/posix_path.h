// SPDX-License-Identifier: MIT
// How the POSIX backend reads the directory of a search pattern. Patterns
// follow the Windows syntax, where both '\' and '/' separate, so the
// directory is turned into a path that POSIX can open.

#ifndef LISTDIR_POSIX_PATH_H_
#define LISTDIR_POSIX_PATH_H_

#include <climits>
#include <string_view>

// Writes the POSIX form of `directory` into `path` as a C string: each '\'
// turned into '/', and the root "/" for an empty directory. Returns 0, or
// ENAMETOOLONG when it does not fit with its NUL: the kernel takes no
// longer path, and refuses one with that number.
int posix_directory(std::string_view directory, char (&path)[PATH_MAX]);

#endif  // LISTDIR_POSIX_PATH_H_
