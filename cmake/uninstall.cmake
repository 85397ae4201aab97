# SPDX-License-Identifier: MIT
# `cmake --build build --target uninstall`: removes the files that the last
# `cmake --install` wrote, under the DESTDIR that it used, which the install
# recorded beside its manifest. Nothing outside that DESTDIR is touched,
# whatever DESTDIR holds now.
#   cmake -DMANIFEST=install_manifest.txt -DDESTDIR_RECORD=install_destdir.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing, and only the install that "
                      "writes it tells which files are the tool's")
endif()
if(NOT EXISTS "${DESTDIR_RECORD}")
  message(FATAL_ERROR "Not uninstalling: ${DESTDIR_RECORD} is missing, so it is not known under "
                      "which DESTDIR the files of ${MANIFEST} were installed")
endif()
file(READ "${DESTDIR_RECORD}" destdir)
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  set(path "${destdir}${file}")
  cmake_path(NORMAL_PATH path)
  # A manifest is text: one edited to climb out of the DESTDIR is refused.
  if(NOT destdir STREQUAL "")
    cmake_path(IS_PREFIX destdir "${path}" NORMALIZE inside)
    if(NOT inside)
      message(FATAL_ERROR "Not uninstalling ${path}, which is outside ${destdir}")
    endif()
  endif()
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
endforeach()
file(REMOVE "${MANIFEST}" "${DESTDIR_RECORD}")
