# SPDX-License-Identifier: MIT
# Cross-builds with zig 0.11's clang for another C library or system, as
# the presets musl, musl-MACHINE, glibc2.17 and macos-* do:
#   cmake -S . -B build-musl -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake \
#     -DLISTDIR_ZIG_TARGET=x86_64-linux-musl
# LISTDIR_ZIG_TARGET is zig's: x86_64-linux-musl, aarch64-linux-musl,
# x86-linux-musl, arm-linux-musleabihf, riscv64-linux-musl,
# powerpc64le-linux-musl, powerpc64-linux-musl, mips64el-linux-musl,
# x86_64-linux-gnu.2.17 (glibc 2.17's symbols), x86_64-macos, aarch64-macos.
# LISTDIR_ZIG names a zig 0.11 of your own; without it, the project's
# CMakeLists.txt has .ci/fetch-zig fetch the pinned one once and check it,
# through cmake/fetch-zig.cmake, before this file is read.
set(LISTDIR_ZIG_TARGET "" CACHE STRING "zig's target triple")
# try_compile's projects read this file again, in the same process, where
# the environment carries the two on; LISTDIR_ZIG may come from there too.
if(NOT LISTDIR_ZIG)
  set(LISTDIR_ZIG "$ENV{LISTDIR_ZIG}")
endif()
if(NOT LISTDIR_ZIG_TARGET)
  set(LISTDIR_ZIG_TARGET "$ENV{LISTDIR_ZIG_TARGET}")
endif()
if(NOT LISTDIR_ZIG_TARGET)
  message(FATAL_ERROR "cmake/zig.cmake needs -DLISTDIR_ZIG_TARGET=TRIPLE, or a preset that sets it")
endif()
if(NOT LISTDIR_ZIG)
  message(FATAL_ERROR "cmake/zig.cmake needs -DLISTDIR_ZIG=PATH, a zig 0.11, where "
                      "cmake/fetch-zig.cmake has not fetched one")
endif()
set(ENV{LISTDIR_ZIG} "${LISTDIR_ZIG}")
set(ENV{LISTDIR_ZIG_TARGET} "${LISTDIR_ZIG_TARGET}")

string(REGEX MATCH "^([a-z0-9_]+)-([a-z]+)" target_parts "${LISTDIR_ZIG_TARGET}")
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_1})
if(CMAKE_MATCH_2 STREQUAL "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
  # Apple's SDK is not needed: zig brings the headers and libSystem's stubs.
  set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
else()
  set(CMAKE_SYSTEM_NAME Linux)
endif()

# The Linux machine as users know it, LISTDIR_MACHINE, and as qemu-user
# names it, LISTDIR_QEMU_MACHINE, where this one cannot run its code.
include("${CMAKE_CURRENT_LIST_DIR}/linux-machines.cmake")
foreach(machine IN LISTS LISTDIR_LINUX_MACHINES)
  string(REPLACE ":" ";" names "${machine}")
  list(GET names 0 zig_name)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND zig_name STREQUAL CMAKE_SYSTEM_PROCESSOR)
    list(GET names 1 LISTDIR_MACHINE)
    list(GET names 2 LISTDIR_QEMU_MACHINE)
  endif()
endforeach()

# A script of the build folder's own, zig-tools/NAME, that runs BODY.
function(zig_tool name body)
  set(script "${CMAKE_BINARY_DIR}/zig-tools/${name}")
  file(CONFIGURE OUTPUT "${script}" CONTENT "#!/bin/sh\n${body}\n")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# zig builds a target's C and C++ libraries once for each optimization
# mode, link time optimization and PIE that it links with: some two
# CPU-minutes a set. CMake's probes link in the build folder's CMakeFiles
# without the build's flags (the compiler's identification and ABI, the
# checks of link time optimization, PIE and linker flags), a set for each
# mode, four a target where the build needs one. So they take the mode of
# the optimized PIE that every zig build links, LISTDIR_ZIG_LINK_MODE,
# ahead of their own flags, which win, and so does CMakeLists.txt's probe
# of glibc. 32-bit ARM links without link time optimization (see
# CMakeLists.txt), and macOS too: zig has none for Mach-O, whose programs
# are all PIEs. The check of -no-pie is not made: its link, the one
# without PIE, would cost a set of its own, and zig's linker takes the
# flag for every target.
if(LISTDIR_ZIG_TARGET MATCHES "^arm-")
  set(LISTDIR_ZIG_LINK_MODE -O3 -fno-lto -fPIE -pie)
elseif(LISTDIR_ZIG_TARGET MATCHES "-macos")
  set(LISTDIR_ZIG_LINK_MODE -O3)
else()
  set(LISTDIR_ZIG_LINK_MODE -O3 -flto=thin -fPIE -pie)
endif()
list(JOIN LISTDIR_ZIG_LINK_MODE " " probe_mode)
set(CMAKE_C_LINK_NO_PIE_SUPPORTED ON CACHE INTERNAL "zig's linker takes -no-pie")
set(CMAKE_CXX_LINK_NO_PIE_SUPPORTED ON CACHE INTERNAL "zig's linker takes -no-pie")

# CMake takes a compiler as one program: zig's drivers are subcommands, so
# each gets a small script. zig's Mach-O linker refuses the -v that CMake
# passes it to learn the compiler's ABI.
zig_tool(c++ "for arg do
  shift
  [ \"$arg\" = -Wl,-v ] || set -- \"$@\" \"$arg\"
done
case $PWD in
*/CMakeFiles/CMakeScratch/* | */CMakeFiles/CMakeTmp* | \\
  */CMakeFiles/*/CompilerId* | */CMakeFiles/_CMakeLTOTest-*)
  set -- ${probe_mode} \"$@\" ;;
esac
exec '${LISTDIR_ZIG}' c++ -target ${LISTDIR_ZIG_TARGET} \"$@\"")
zig_tool(ar "exec '${LISTDIR_ZIG}' ar \"$@\"")
zig_tool(ranlib "exec '${LISTDIR_ZIG}' ranlib \"$@\"")
set(CMAKE_CXX_COMPILER "${CMAKE_BINARY_DIR}/zig-tools/c++")
set(CMAKE_C_COMPILER "${CMAKE_BINARY_DIR}/zig-tools/c++")
# zig's own archiver reads its clang's bitcode, for link time optimization.
foreach(variable IN ITEMS CMAKE_AR CMAKE_CXX_COMPILER_AR CMAKE_C_COMPILER_AR)
  set(${variable} "${CMAKE_BINARY_DIR}/zig-tools/ar" CACHE FILEPATH "" FORCE)
endforeach()
foreach(variable IN ITEMS CMAKE_RANLIB CMAKE_CXX_COMPILER_RANLIB CMAKE_C_COMPILER_RANLIB)
  set(${variable} "${CMAKE_BINARY_DIR}/zig-tools/ranlib" CACHE FILEPATH "" FORCE)
endforeach()

if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  # CMake wants Apple's install_name_tool at hand, for the install names of
  # shared libraries, which this project has none of.
  zig_tool(install_name_tool "echo 'install_name_tool: none in a cross build with zig' >&2
exit 1")
  set(CMAKE_INSTALL_NAME_TOOL "${CMAKE_BINARY_DIR}/zig-tools/install_name_tool" CACHE FILEPATH ""
      FORCE)
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
