# SPDX-License-Identifier: MIT
# `cmake --build build --target uninstall`: removes the files that the last
# `cmake --install` wrote, under the DESTDIR that it used, which the install
# recorded beside its manifest with its prefix. Nothing outside that prefix
# under that DESTDIR is touched, whatever DESTDIR holds now. A file that
# cannot be removed fails the uninstall, naming it, and the records stay for
# another try (as root, where root installed). The folders the install made
# stay.
#   cmake -DMANIFEST=install_manifest.txt -DDESTDIR_RECORD=install_destdir.txt
#         -DPREFIX_RECORD=install_prefix.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing, and only the install that "
                      "writes it tells which files are the tool's")
endif()
foreach(record IN ITEMS "${DESTDIR_RECORD}" "${PREFIX_RECORD}")
  if(NOT EXISTS "${record}")
    message(FATAL_ERROR "Not uninstalling: ${record} is missing, so it is not known under which "
                        "DESTDIR and prefix the files of ${MANIFEST} were installed")
  endif()
endforeach()
file(READ "${DESTDIR_RECORD}" destdir)
file(READ "${PREFIX_RECORD}" prefix)
set(installed_under "${destdir}${prefix}")
cmake_path(NORMAL_PATH installed_under)
file(STRINGS "${MANIFEST}" installed)

# A manifest is text: one edited to name a file outside the prefix the
# install went under, by climbing out with .. or by another path, is
# refused whole, before anything is removed.
set(paths "")
foreach(file IN LISTS installed)
  if(file STREQUAL "")
    continue()
  endif()
  set(path "${destdir}${file}")
  cmake_path(NORMAL_PATH path)
  cmake_path(IS_PREFIX installed_under "${path}" NORMALIZE inside)
  if(NOT inside OR path STREQUAL installed_under)
    list(APPEND outside "${file}")
  endif()
  list(APPEND paths "${path}")
endforeach()
if(outside)
  list(JOIN outside "\n  " outside)
  message(FATAL_ERROR "Not uninstalling: ${MANIFEST} names files outside ${installed_under}, "
                      "where the install went:\n  ${outside}\nNothing was removed, and the records "
                      "are kept.")
endif()

foreach(path IN LISTS paths)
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
  message(FATAL_ERROR "Could not remove:\n  ${kept}\nThe records (${MANIFEST}, ${DESTDIR_RECORD}, "
                      "${PREFIX_RECORD}) are kept for another try, with the rights of the install "
                      "(sudo, where it ran as root)")
endif()
file(REMOVE "${MANIFEST}" "${DESTDIR_RECORD}" "${PREFIX_RECORD}")
