# SPDX-License-Identifier: MIT
# The .deb (cpack -G DEB): beside what `cmake --install` puts in place, the
# copyright file and the changelog that Debian asks for, and its fields.
# cmake/cpack-project-config.cmake checks its tools, and
# cmake/cpack-debian-strip.cmake strips its binary as Debian does.

# The copyright file in Debian's machine-readable form, made from LICENSE.
file(READ LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${licence}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n\nPermission" "Permission" licence_terms "${licence}")
string(STRIP "${licence_terms}" licence_terms)
string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(CONFIGURE OUTPUT copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @copyright_holders@
License: Expat
 @licence_terms@
")

# NEWS.md, in the changelog form that Debian reads, compressed without a
# time stamp, as the man page is.
add_custom_command(OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DOUTPUT=changelog
          -DPACKAGE=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${LISTDIR_MAINTAINER}"
          -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
  COMMAND ${GZIP_PROGRAM} -9nf changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
          ${PROJECT_SOURCE_DIR}/cmake/day-of-week.cmake
  VERBATIM)
add_custom_target(listdir_docs ALL DEPENDS listdir.1.gz changelog.gz)

# Only the .deb takes these: `cmake --install` leaves them out.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LISTDIR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
