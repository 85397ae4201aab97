# SPDX-License-Identifier: MIT
# The static PIE over musl, for any Linux, as a tarball of its own:
# `cmake --build --preset musl --target tarball` makes
# listdir-VERSION-MACHINE-linux-musl.tar.gz with cmake/linux-tarball.cmake,
# MACHINE as users know it (cmake/zig.cmake): x86_64, i686, armv7 and so on.
if(LISTDIR_STATIC AND LISTDIR_MACHINE AND LISTDIR_ZIG_TARGET MATCHES "-linux-musl")
  set(LISTDIR_TARBALL_ARCH ${LISTDIR_MACHINE})
  # What `uname -m` prints on the machines that the tarball's README names.
  set(LISTDIR_TARBALL_UNAME "`${LISTDIR_MACHINE}`")
  if(LISTDIR_MACHINE STREQUAL "armv7")
    set(LISTDIR_TARBALL_UNAME "`armv7l`, or `armv8l` under a 64-bit ARM kernel")
  elseif(LISTDIR_MACHINE STREQUAL "mips64el")
    set(LISTDIR_TARBALL_UNAME "`mips64`, and `lscpu` says \"Little Endian\"")
  endif()
  set(tarball_name ${PROJECT_NAME}-${PROJECT_VERSION}-${LISTDIR_TARBALL_ARCH}-linux-musl)
  configure_file(doc/linux/README.in README-linux @ONLY)
  # zig's objcopy copies ELF files of this machine's byte order alone, and
  # leaves a MIPS one as it was: those are stripped by binutils' (Debian:
  # binutils).
  set(objcopy "${LISTDIR_ZIG}")
  if(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN" OR LISTDIR_MACHINE MATCHES "^mips")
    find_program(LISTDIR_BINUTILS_OBJCOPY objcopy REQUIRED)
    set(objcopy "${LISTDIR_BINUTILS_OBJCOPY}")
  endif()
  add_custom_target(tarball
    COMMAND ${CMAKE_COMMAND} -DNAME=${tarball_name} -DBINARY=$<TARGET_FILE:listdir>
            -DMAN_PAGE=${PROJECT_BINARY_DIR}/listdir.1 -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DREADME=${PROJECT_BINARY_DIR}/README-linux -DOBJCOPY=${objcopy}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/linux-tarball.cmake
    DEPENDS listdir VERBATIM)
endif()
