# SPDX-License-Identifier: MIT
# The hardening that Linux distributions build their packages with, for GCC
# and Clang on Linux. The benchmark's floor includes it too, so that the
# tool is measured against a lister built the same way.
get_property(hardened_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
list(GET hardened_languages 0 hardened_language)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_${hardened_language}_COMPILER_ID MATCHES "^(GNU|Clang)$")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES ${hardened_languages})
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # GCC probes the stack on every architecture; clang 16 not yet on aarch64.
  # The check takes warnings as errors, as clang only warns of a flag it
  # ignores for the target.
  include(CheckCompilerFlag)
  set(CMAKE_REQUIRED_FLAGS -Werror)
  check_compiler_flag(${hardened_language} -fstack-clash-protection LISTDIR_STACK_CLASH_PROTECTION)
  unset(CMAKE_REQUIRED_FLAGS)
  if(LISTDIR_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  # Fortification at level 3, the level that checks a copy into a buffer at
  # an offset known only at run time, as all of the tool's copies are. It
  # needs the optimizer; a packager's own lower level is raised to it.
  if(CMAKE_${hardened_language}_FLAGS MATCHES "_FORTIFY_SOURCE=([0-9]+)")
    if(CMAKE_MATCH_1 LESS 3)
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    endif()
  else()
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=3>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
endif()
