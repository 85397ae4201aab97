# SPDX-License-Identifier: MIT
# Included by tests/CMakeLists.txt on a Linux host: memcheck over the tool.

# memcheck, when valgrind is at hand and no sanitizer is built in. A word
# read partly past the end of a block is an error too, as it is to
# AddressSanitizer: the word copies' reads are whole words.
find_program(VALGRIND_PROGRAM valgrind)
if(VALGRIND_PROGRAM AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(memcheck ${VALGRIND_PROGRAM} --quiet --error-exitcode=99 --leak-check=full
      --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
      --partial-loads-ok=no)
  # valgrind's own lines start with its process number: a case that passes
  # shows none, so that what it reports is an error, and every error shows.
  set(memcheck_silent FAIL_REGULAR_EXPRESSION "==[0-9]+== ")
  add_test(NAME memcheck.listing COMMAND ${memcheck} $<TARGET_FILE:listdir> ${PROJECT_SOURCE_DIR}/src)
  add_test(NAME memcheck.failure COMMAND ${memcheck} $<TARGET_FILE:listdir> ${PROJECT_SOURCE_DIR}/no-such-dir)
  add_test(NAME memcheck.usage COMMAND ${memcheck} $<TARGET_FILE:listdir>)
  # The word copies over records of exactly their padded size, on the heap
  # where valgrind sees a word read past one.
  add_test(NAME memcheck.word_copies COMMAND ${memcheck} $<TARGET_FILE:unit_tests>
           --gtest_filter=WordCopy.*:OutputWriter.PutsLinesOfEveryStartAndNameLength)
  # The readdir(3) backend's cases, which hand the word copies names at the
  # very end of their blocks, as that backend may. They run in this build:
  # valgrind runs the 32-bit readdir build only with the debug symbols of
  # i386's C library, which a foreign architecture's libc6-dbg brings.
  if(TARGET readdir_unit_tests)
    add_test(NAME memcheck.readdir_search COMMAND ${memcheck} $<TARGET_FILE:readdir_unit_tests>)
    set_tests_properties(memcheck.readdir_search PROPERTIES TIMEOUT ${hang_timeout} ${memcheck_silent})
  endif()
  set_tests_properties(memcheck.listing memcheck.failure memcheck.usage memcheck.word_copies
                       PROPERTIES TIMEOUT ${hang_timeout} ${memcheck_silent})
  # The same command over faults made on purpose must fail, each of them;
  # the program exits 0 on its own, so that only memcheck fails it.
  add_executable(memcheck_faults memcheck_faults.cpp)
  foreach(fault IN ITEMS leak invalid-read partial-read)
    add_test(NAME memcheck.finds.${fault} COMMAND ${memcheck} $<TARGET_FILE:memcheck_faults> ${fault})
    add_test(NAME memcheck.finds.${fault}.alone COMMAND memcheck_faults ${fault})
    set_tests_properties(memcheck.finds.${fault} PROPERTIES WILL_FAIL TRUE
                                                            TIMEOUT ${hang_timeout})
  endforeach()
  # A block that memcheck only guesses lost fails no case, as no case shows
  # it: a failure would say nothing of why. With every kind of leak shown
  # and an error, the same command finds it, and shows it.
  add_test(NAME memcheck.passes.possible-leak
           COMMAND ${memcheck} $<TARGET_FILE:memcheck_faults> possible-leak)
  add_test(NAME memcheck.finds.possible-leak
           COMMAND sh -c "\"$@\"; echo \"exit status $?\"" - ${memcheck} --show-leak-kinds=all
                   --errors-for-leak-kinds=all $<TARGET_FILE:memcheck_faults> possible-leak)
  set_tests_properties(memcheck.finds.possible-leak PROPERTIES PASS_REGULAR_EXPRESSION
                       "are possibly lost in loss record.*exit status 99")
  set_tests_properties(memcheck.passes.possible-leak memcheck.finds.possible-leak PROPERTIES
                       TIMEOUT ${hang_timeout})
  set_tests_properties(memcheck.passes.possible-leak PROPERTIES ${memcheck_silent})
endif()
