// SPDX-License-Identifier: MIT
// The faults that memcheck and AddressSanitizer must find, made on purpose
// in a program of their own, not in the tool: the memcheck cases' command
// must fail on each, and AddressSanitizer report each, so that a checker
// that stops finding errors turns a case red. UndefinedBehaviorSanitizer
// must report a signed overflow and stop there. Without a checker it exits
// 0 after each fault. A block held by a pointer into it alone is what
// memcheck only guesses lost: its cases neither show nor fail on it.
//   memcheck_faults leak|possible-leak|invalid-read|partial-read|signed-overflow
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

char* volatile held_inside;

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  // volatile, so that the compiler keeps the block and each access to it.
  char* volatile block = static_cast<char*>(std::malloc(16));
  if (block == nullptr) {
    return 2;
  }
  if (std::strcmp(argv[1], "leak") == 0) {
    block = nullptr;  // the only pointer to it: a definite leak at the exit
    return 0;
  }
  if (std::strcmp(argv[1], "possible-leak") == 0) {
    held_inside = block + 1;
    block = nullptr;
    return 0;
  }
  if (std::strcmp(argv[1], "invalid-read") == 0) {
    volatile char past_the_end = block[16];
    static_cast<void>(past_the_end);
    std::free(block);
    return 0;
  }
  if (std::strcmp(argv[1], "partial-read") == 0) {
    // One aligned word whose first half is the block's last bytes, as the
    // word copies read words: memcheck lets it pass by default.
    char* volatile short_block = static_cast<char*>(std::malloc(12));
    if (short_block == nullptr) {
      return 2;
    }
    const volatile std::uint64_t word = *reinterpret_cast<std::uint64_t*>(short_block + 8);
    static_cast<void>(word);
    std::free(short_block);
    std::free(block);
    return 0;
  }
  if (std::strcmp(argv[1], "signed-overflow") == 0) {
    volatile int largest = INT_MAX;
    const int past = largest + 1;
    std::free(block);
    return past == 0 ? 1 : 0;
  }
  std::free(block);
  return 2;
}
