# SPDX-License-Identifier: MIT
# Included by tests/CMakeLists.txt on a Linux host: in a build with
# AddressSanitizer, the faults of memcheck_faults.cpp, each of which it
# must report under the test preset's options, LeakSanitizer's leak among
# them, and UndefinedBehaviorSanitizer's signed overflow. A case passes on
# the report alone: the preset's options abort the program on it, which
# ctest would count as a crash, so a shell runs it.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=([a-z,]*,)?address")
  return()
endif()
add_executable(memcheck_faults memcheck_faults.cpp)
foreach(fault IN ITEMS leak invalid-read)
  add_test(NAME asan.finds.${fault} COMMAND sh -c "\"$0\" \"$1\"; echo \"exit status $?\""
                                            $<TARGET_FILE:memcheck_faults> ${fault})
endforeach()
# Each report names the line of the fault's source in its stack, as the
# build's debug information lets it.
set(fault_line "in main tests/memcheck_faults\\.cpp:[0-9]+")
set_tests_properties(asan.finds.leak PROPERTIES PASS_REGULAR_EXPRESSION
                     "ERROR: LeakSanitizer: detected memory leaks.*${fault_line}")
set_tests_properties(asan.finds.invalid-read PROPERTIES PASS_REGULAR_EXPRESSION
                     "ERROR: AddressSanitizer: heap-buffer-overflow.*READ of size 1.*${fault_line}")
# UndefinedBehaviorSanitizer's report, and the stop that follows it: a
# build that recovers would go on and exit 0. Without the test preset's
# halt_on_error, so that the build's own flags are what stop it, as they
# do for the build's tool run by hand.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=([a-z,]*,)?undefined")
  add_test(NAME ubsan.finds.signed-overflow
           COMMAND sh -c "\"$0\" \"$1\"; echo \"exit status $?\"" $<TARGET_FILE:memcheck_faults>
                   signed-overflow)
  set_tests_properties(ubsan.finds.signed-overflow PROPERTIES
                       ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1"
                       PASS_REGULAR_EXPRESSION
                       "runtime error: signed integer overflow.*${fault_line}.*exit status [1-9]")
endif()
