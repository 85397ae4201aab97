# SPDX-License-Identifier: MIT
# The records of `cmake --install` in the build folder, and the uninstall
# that reads them. install_manifest.txt names the installed files without
# the DESTDIR they went under, so a whole install records it beside the
# manifest, with the prefix it installed under: the uninstall takes away
# exactly those files, and refuses any path that the manifest names outside
# that prefix. cpack installs by component and leaves the records alone.
# Records that another user's install left there (root's, after a sudo
# install) cannot be written: such an install would stop after copying
# its files and lose both installs' records, so it stops before it copies
# anything, saying why. A first rule, so that it runs before the others.
install(CODE "set(listdir_records [==[${PROJECT_BINARY_DIR}/install_manifest.txt]==]
                                  [==[${PROJECT_BINARY_DIR}/install_destdir.txt]==]
                                  [==[${PROJECT_BINARY_DIR}/install_prefix.txt]==])")
install(CODE [[
  if(NOT CMAKE_INSTALL_COMPONENT)
    foreach(record IN LISTS listdir_records)
      if(EXISTS "${record}")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${record}"
                        RESULT_VARIABLE unwritable OUTPUT_QUIET ERROR_QUIET)
        if(unwritable)
          message(FATAL_ERROR "Not installing: ${record} records an install by another user "
                              "(root's, after sudo?), which this one cannot write over. Remove "
                              "that install first, as that user (sudo cmake --build ... --target "
                              "uninstall), or install from a build folder of your own "
                              "(cmake -S . -B build-user).")
        endif()
      endif()
    endforeach()
  endif()
]])

# listdir_record_install(): the last rule of the install, once every file
# is in place, writes the DESTDIR and the prefix beside the manifest.
function(listdir_record_install)
  install(CODE [[
    if(NOT CMAKE_INSTALL_COMPONENT)
      list(GET listdir_records 1 destdir_record)
      list(GET listdir_records 2 prefix_record)
      set(destdir "$ENV{DESTDIR}")
      if(NOT destdir STREQUAL "")
        file(REAL_PATH "${destdir}" destdir)
      endif()
      file(WRITE "${destdir_record}" "${destdir}")
      file(WRITE "${prefix_record}" "${CMAKE_INSTALL_PREFIX}")
    endif()
  ]])
endfunction()

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DDESTDIR_RECORD=${PROJECT_BINARY_DIR}/install_destdir.txt
          -DPREFIX_RECORD=${PROJECT_BINARY_DIR}/install_prefix.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)
