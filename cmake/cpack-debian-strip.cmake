# SPDX-License-Identifier: MIT
# Run by cpack once the files are staged and stripped: a .deb's binaries
# lose their .comment section too (the compiler's and the start files'
# version strings), as Debian's own strip step leaves them.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB staged_programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
  foreach(program IN LISTS staged_programs)
    execute_process(COMMAND "${CPACK_LISTDIR_OBJCOPY}" --remove-section=.comment "${program}"
                    RESULT_VARIABLE failed)
    if(NOT failed STREQUAL "0")
      message(FATAL_ERROR "cannot take the .comment section out of ${program}: ${failed}")
    endif()
  endforeach()
endif()
