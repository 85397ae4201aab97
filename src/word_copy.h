// SPDX-License-Identifier: MIT
// The copies of a listing's lines, a machine word at a time. Each line is
// two pieces, the directory and a name, mostly short, and for a short one a
// call to the C library's memcpy costs more than the bytes it moves: its
// cases for size and alignment, and in musl a byte at a time up to a word
// boundary. These
// copies move whole words only, so that they read and write up to a word
// past their bytes: their callers hand them sources whose words are there
// to read and destinations with room for the words. Each word is a memcpy
// of a constant size, which the compiler turns into one load or store and
// checks, where fortified, against the destination's size.

#ifndef LISTDIR_WORD_COPY_H_
#define LISTDIR_WORD_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace word_copy {

using Word = std::uintptr_t;  // the machine's word, on every ABI the tool builds for
inline constexpr std::size_t kWord = sizeof(Word);

// Where the byte order is not little-endian, the copies are memcpy's: the
// words of copy_from_words() are shifted by byte order, and no big-endian
// machine proves that here. MSVC builds for little-endian machines only.
#if defined(__BYTE_ORDER__)
inline constexpr bool kInWords = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
inline constexpr bool kInWords = true;
#endif

inline Word load(const char* from) {
  Word word;
  std::memcpy(&word, from, kWord);
  return word;
}

// The most words that copy_padded() copies, and so the slack that a
// destination keeps past its end.
inline constexpr std::size_t kPaddedWords = 8;
inline constexpr std::size_t kSlack = kPaddedWords * kWord;

// Stores `word` at offset `at + skip` of `buffer`: a power of two bytes
// and kSlack bytes past them, for the words that the copies write past
// their bytes. `at` is taken modulo that power of two, which changes none
// that a copy within the buffer gives, and lets the compiler see that the
// store stays in the buffer and so check it as it compiles, fortified or
// not. A constant `skip` costs no instruction of its own.
template <std::size_t kSize>
void store(char (&buffer)[kSize], std::size_t at, std::size_t skip, Word word) {
  constexpr std::size_t kSpan = kSize - kSlack;
  static_assert(kSize > kSlack && (kSpan & (kSpan - 1)) == 0);
  std::memcpy(buffer + (at & (kSpan - 1)) + skip % kSlack, &word, kWord);
}

// Copies `words` whole words from `from`, which is aligned to a word, to
// offset `to` of `buffer`; up to kPaddedWords / 2 more than `words` when
// that is fewer, for no branch a word. The byte order does not matter:
// every word moves whole.
template <std::size_t kSize>
void copy_padded(char (&buffer)[kSize], std::size_t to, const char* from, std::size_t words) {
  constexpr std::size_t kHalf = kPaddedWords / 2;
  for (std::size_t i = 0; i < kHalf; ++i) {
    store(buffer, to, i * kWord, load(from + i * kWord));
  }
  if (words > kHalf) {
    for (std::size_t i = kHalf; i < kPaddedWords; ++i) {
      store(buffer, to, i * kWord, load(from + i * kWord));
    }
  }
}

// The longest name that copy_from_words() copies in words: a directory
// record's name takes the shifted first word and two more up to here.
// Past it, the C library's memcpy costs fewer instructions a line, over
// glibc and musl alike: at 22 to 29 bytes 87 against 94 over glibc, where
// musl's words save less (bench/run's per-entry counts, names of 8 to 48
// bytes); up to it, the words cost 86 against 87 over glibc, and 95
// against 107 over musl.
inline constexpr std::size_t kMostInWords = 21;

// Copies `size` bytes from `from` to offset `to` of `buffer`, where every
// word-aligned word that holds one of the bytes from `from` to
// `from + size`, that one included, can be read: a record padded to whole
// words, such as the kernel's directory entries, holds its name so. Only
// those words are read, so that none lies past the record; the first is
// shifted to drop the bytes before `from`. Writes up to kWord - 1 bytes
// past `to + size`. Past kMostInWords bytes, and with `kWords` false (the
// portable way, which the tests take on any machine), it is memcpy.
template <bool kWords = kInWords, std::size_t kSize>
void copy_from_words(char (&buffer)[kSize], std::size_t to, const char* from, std::size_t size) {
  if (!kWords || size > kMostInWords) {
    std::memcpy(buffer + to, from, size);
    return;
  }
  const std::size_t skipped = reinterpret_cast<std::uintptr_t>(from) % kWord;
  store(buffer, to, 0, load(from - skipped) >> (8 * skipped));
  // Each further word holds a byte of the name, so none lies past the
  // record.
  for (std::size_t at = kWord - skipped; at < size; at += kWord) {
    store(buffer, to + at, 0, load(from + at));
  }
}

}  // namespace word_copy

#endif  // LISTDIR_WORD_COPY_H_
