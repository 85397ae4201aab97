# SPDX-License-Identifier: MIT
# `cmake --build build-musl --target tarball`: the static PIE for any Linux
# as NAME.tar.gz, in a folder NAME holding listdir (stripped), listdir.1,
# LICENSE and README. Every time stamp is SOURCE_DATE_EPOCH's or the last
# commit's, every owner root, every name in order, so that two builds of
# one commit give the same bytes.
#   cmake -DNAME=... -DBINARY=... -DMAN_PAGE=... -DLICENSE=... -DREADME=...
#         -DOBJCOPY=zig|objcopy -DSOURCE_DIR=... -DOUTPUT_DIR=... -P linux-tarball.cmake
include("${SOURCE_DIR}/cmake/git-checkout.cmake")
source_date_epoch("${SOURCE_DIR}" epoch)
find_program(TAR_PROGRAM tar REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(stage "${OUTPUT_DIR}/tarball-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${NAME}")
# OBJCOPY is zig, whose objcopy is a subcommand, or binutils' objcopy.
set(objcopy "${OBJCOPY}")
if(OBJCOPY MATCHES "zig$")
  list(APPEND objcopy objcopy)
endif()
execute_process(COMMAND ${objcopy} --strip-all "${BINARY}" "${stage}/${NAME}/listdir"
                RESULT_VARIABLE failed)
if(NOT failed STREQUAL "0")
  message(FATAL_ERROR "cannot strip ${BINARY}: ${failed}")
endif()
file(CHMOD "${stage}/${NAME}/listdir" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(text IN ITEMS "${MAN_PAGE}:listdir.1" "${LICENSE}:LICENSE" "${README}:README")
  string(REPLACE ":" ";" text "${text}")
  list(GET text 0 from)
  list(GET text 1 to)
  configure_file("${from}" "${stage}/${NAME}/${to}" COPYONLY)
  file(CHMOD "${stage}/${NAME}/${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(CHMOD "${stage}/${NAME}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

execute_process(
  COMMAND "${TAR_PROGRAM}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
          "--mtime=@${epoch}" -C "${stage}" -cf - "${NAME}"
  COMMAND "${GZIP_PROGRAM}" -9n
  OUTPUT_FILE "${OUTPUT_DIR}/${NAME}.tar.gz"
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  file(REMOVE "${OUTPUT_DIR}/${NAME}.tar.gz")  # gzip's end of what tar made, if any
  message(FATAL_ERROR "tar or gzip failed: ${results}")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${OUTPUT_DIR}/${NAME}.tar.gz")
