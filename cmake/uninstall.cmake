# SPDX-License-Identifier: MIT
# `cmake --build build --target uninstall`: removes the files that the last
# `cmake --install` wrote, under the DESTDIR that it used, which the install
# recorded beside its manifest. Nothing outside that DESTDIR is touched,
# whatever DESTDIR holds now. A file that cannot be removed fails the
# uninstall, naming it, and both records stay for another try (as root,
# where root installed). The folders the install made stay.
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
    # file(REMOVE) says nothing of a file it could not remove; a rename in
    # the same folder needs the same rights and tells the system's reason.
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      file(RENAME "${path}" "${path}.uninstall" RESULT reason)
      if(reason STREQUAL "0")
        file(RENAME "${path}.uninstall" "${path}")
        set(reason "it is still there")
      endif()
      list(APPEND kept "${path}: ${reason}")
    endif()
  else()
    message(STATUS "Already gone: ${path}")
  endif()
endforeach()
if(kept)
  list(JOIN kept "\n  " kept)
  message(FATAL_ERROR "Could not remove:\n  ${kept}\n${MANIFEST} and ${DESTDIR_RECORD} are kept "
                      "for another try, with the rights of the install (sudo, where it ran as "
                      "root)")
endif()
file(REMOVE "${MANIFEST}" "${DESTDIR_RECORD}")
