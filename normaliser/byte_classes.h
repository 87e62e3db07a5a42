// SPDX-License-Identifier: MIT
// Which bytes of a short name belong to a class, as a set of positions
// (positions past the name are never members).
//
// The name rules ask of every byte the same few questions (a hyphen? a
// blank? an "e"?). Asked byte by byte or word by word, the answers cost more
// than the rest of a step; with SSE2, which every x86-64 processor has, one
// instruction answers sixteen bytes. Elsewhere (or with
// MP3TIDY_PORTABLE_BYTE_CLASSES defined, which the tests use to check the
// other way too) the same answers come from 64-bit word arithmetic.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/swar.h"

// The chunk steps below are small and many; a call for each costs more than
// the step, and compilers do not always see it.
#if defined(__GNUC__)
#define MP3TIDY_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define MP3TIDY_ALWAYS_INLINE __forceinline
#else
#define MP3TIDY_ALWAYS_INLINE inline
#endif

#if !defined(MP3TIDY_PORTABLE_BYTE_CLASSES) && (defined(__SSE2__) || defined(_M_X64))
#define MP3TIDY_BYTE_CLASSES_SSE2 1
#include <emmintrin.h>
#endif

namespace mp3tidy {

namespace byte_classes {

// Bit i stands for byte i of a block of 128 bytes.
struct PositionSet {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;

  PositionSet operator&(PositionSet o) const { return {Low & o.Low, High & o.High}; }
  PositionSet operator|(PositionSet o) const { return {Low | o.Low, High | o.High}; }
  bool Any() const { return (Low | High) != 0; }
  // The set moved k places towards the end (1 <= k <= 63): i becomes i + k.
  PositionSet Up(unsigned k) const { return {Low << k, High << k | Low >> (64 - k)}; }
  // The set moved k places towards the start: i becomes i - k.
  PositionSet Down(unsigned k) const { return {Low >> k | High << (64 - k), High >> k}; }
  // The members before p (p <= 128).
  PositionSet Before(std::size_t p) const {
    const std::uint64_t low = p >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << p) - 1;
    const std::uint64_t high = p <= 64 ? 0 : p >= 128 ? ~std::uint64_t{0} : (std::uint64_t{1} << (p - 64)) - 1;
    return {Low & low, High & high};
  }
  // The members at or after p (p <= 128).
  PositionSet From(std::size_t p) const {
    const PositionSet before = Before(p);
    return {Low & ~before.Low, High & ~before.High};
  }
  // The first member, or 128.
  std::size_t First() const {
    if (Low != 0) return static_cast<std::size_t>(std::countr_zero(Low));
    return High != 0 ? 64 + static_cast<std::size_t>(std::countr_zero(High)) : 128;
  }
};

inline constexpr std::size_t kBlockBytes = 128;

// Classify<kClasses>(text, n, tests) answers several questions about every
// byte of text[0, n) at once, 16 <= n <= 128: `tests` takes a Chunk of
// bytes and returns one Answer per class (Equal, EqualFolded, AtLeast, or
// their Or); the result holds one PositionSet per class. ClassifyInRoom does
// the same for a text with room behind it (RoomyText), any n <= 128.

#if defined(MP3TIDY_BYTE_CLASSES_SSE2)

using Chunk = __m128i;
// A byte mask in a struct of its own, so that answers can be kept in an
// std::array (whose template argument would drop the vector type's attributes).
struct Answer {
  __m128i Bytes;
};

inline Answer Equal(Chunk x, unsigned char c) { return {_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)))}; }
// Bytes equal to c once 0x20 is set in them.
inline Answer EqualFolded(Chunk x, unsigned char c) {
  return {_mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8(static_cast<char>(c)))};
}
// c is at most 0x80 (as in the other implementation).
inline Answer AtLeast(Chunk x, unsigned char c) {
  return {_mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(c))), x)};
}
inline Answer Or(Answer a, Answer b) { return {_mm_or_si128(a.Bytes, b.Bytes)}; }

// Chunk `index`'s answers into the sets: its sixteen bits (less those it
// drops) at bit 16 * index. Everything here is written out for each class
// and chunk, with constant positions: loops here are not reliably unrolled.
template <std::size_t kIndex, std::size_t kClasses, std::size_t... c>
MP3TIDY_ALWAYS_INLINE void AddChunk(std::array<PositionSet, kClasses>& sets,
                                    const std::array<Answer, kClasses>& answers,
                                    unsigned drop,
                                    std::index_sequence<c...>) {
  constexpr unsigned kShift = 16 * (kIndex % 4);
  if constexpr (kIndex < 4) {
    ((sets[c].Low |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(answers[c].Bytes)) >> drop)
                     << kShift),
     ...);
  } else {
    ((sets[c].High |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(answers[c].Bytes)) >> drop)
                      << kShift),
     ...);
  }
}

// Sixteen-byte chunks covering text[0, n), 16 <= n <= 128: chunk k starts at
// 16k, or at n - 16 once that is less (the chunks past the end repeat the
// last one). A copy through these offsets stores exactly where Classify
// loads later, so those loads can be served from the stores.
inline std::size_t ChunkStart(std::size_t k, std::size_t n) { return 16 * k < n - 16 ? 16 * k : n - 16; }

template <bool kInRoom, std::size_t kIndex, std::size_t kClasses, typename Tests>
MP3TIDY_ALWAYS_INLINE void ClassifyChunk(std::array<PositionSet, kClasses>& sets,
                                         const char* text,
                                         std::size_t n,
                                         Tests& tests) {
  if constexpr (kInRoom) {
    AddChunk<kIndex>(sets,
                     tests(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * kIndex))),
                     0,
                     std::make_index_sequence<kClasses>());
  } else {
    const std::size_t start = ChunkStart(kIndex, n);
    const auto overlap = static_cast<long long>(16 * kIndex + 16) - static_cast<long long>(n);
    const auto drop = static_cast<unsigned>(overlap < 0 ? 0 : overlap > 16 ? 16 : overlap);
    AddChunk<kIndex>(sets,
                     tests(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start))),
                     drop,
                     std::make_index_sequence<kClasses>());
  }
}

// The name is read straight from where it lies, sixteen bytes at a time: the
// whole chunks, then the sixteen bytes that end it, of which only those past
// the whole chunks count (the chunks after that read the same bytes and
// count none). Nothing past the name is read, and nothing just written is
// read back at another size, which would stall the load.
template <bool kInRoom, std::size_t kClasses, typename Tests, std::size_t... k>
MP3TIDY_ALWAYS_INLINE std::array<PositionSet, kClasses> ClassifyChunks(const char* text,
                                                                       std::size_t n,
                                                                       Tests& tests,
                                                                       std::index_sequence<k...>) {
  std::array<PositionSet, kClasses> sets{};
  (ClassifyChunk<kInRoom, k>(sets, text, n, tests), ...);
  if constexpr (kInRoom) {
    const PositionSet inside = PositionSet{~std::uint64_t{0}, ~std::uint64_t{0}}.Before(n);
    for (PositionSet& set : sets) set = set & inside;
  }
  return sets;
}

template <std::size_t kClasses, typename Tests>
std::array<PositionSet, kClasses> Classify(const char* text, std::size_t n, Tests tests) {
  // Most names fit in four chunks: the other four are not looked at then.
  if (n <= kBlockBytes / 2)
    return ClassifyChunks<false, kClasses>(text, n, tests, std::make_index_sequence<kBlockBytes / 32>());
  return ClassifyChunks<false, kClasses>(text, n, tests, std::make_index_sequence<kBlockBytes / 16>());
}

// The same for a text with room behind it (n <= 128, any n): the chunks lie
// at 16k, reading past the end, and the answers there are dropped.
template <std::size_t kClasses, typename Tests>
std::array<PositionSet, kClasses> ClassifyInRoom(const char* text, std::size_t n, Tests tests) {
  if (n <= kBlockBytes / 2)
    return ClassifyChunks<true, kClasses>(text, n, tests, std::make_index_sequence<kBlockBytes / 32>());
  return ClassifyChunks<true, kClasses>(text, n, tests, std::make_index_sequence<kBlockBytes / 16>());
}

// Copies text[0, n) (16 <= n <= 128) to `to` chunk by chunk.
inline void CopyChunks(char* to, const char* text, std::size_t n) {
  const std::size_t chunks = n <= kBlockBytes / 2 ? kBlockBytes / 32 : kBlockBytes / 16;
  for (std::size_t k = 0; k < chunks; ++k) {
    const std::size_t at = ChunkStart(k, n);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)));
  }
}

#else

using Chunk = std::uint64_t;
using Answer = std::uint64_t;  // the high bit of each byte

inline Answer Equal(Chunk x, unsigned char c) { return swar::BytesEqual(x, c); }
inline Answer EqualFolded(Chunk x, unsigned char c) { return swar::BytesEqual(x | swar::Broadcast(0x20), c); }
// Bytes of c or more: below 0x80 by carrying into the high bit, from 0x80
// on by the high bit itself (c is at most 0x80).
inline Answer AtLeast(Chunk x, unsigned char c) {
  return (((x & swar::kLows) + swar::Broadcast(static_cast<unsigned char>(0x80 - c))) | x) & swar::Broadcast(0x80);
}
inline Answer Or(Answer a, Answer b) { return a | b; }

// Eight bytes a word, byte j of a word being byte j of its eight in memory
// on any machine (where that is the native order, one load); bytes past the
// name read as zero, which no test here accepts. Each word's eight answers
// become eight bits: every partial product of the multiplication lands on a
// bit of its own.
template <std::size_t kClasses, typename Tests>
std::array<PositionSet, kClasses> Classify(const char* text, std::size_t n, Tests tests) {
  std::array<PositionSet, kClasses> sets{};
  for (std::size_t k = 0; k < kBlockBytes / 8; ++k) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t at = 8 * k + j;
      if (at < n) word |= std::uint64_t{static_cast<unsigned char>(text[at])} << (8 * j);
    }
    const std::array<Answer, kClasses> answers = tests(word);
    for (std::size_t c = 0; c < kClasses; ++c) {
      const std::uint64_t bits = ((answers[c] >> 7) * 0x0102040810204080ull) >> 56;
      (k < 8 ? sets[c].Low : sets[c].High) |= bits << (8 * (k % 8));
    }
  }
  return sets;
}

template <std::size_t kClasses, typename Tests>
std::array<PositionSet, kClasses> ClassifyInRoom(const char* text, std::size_t n, Tests tests) {
  return Classify<kClasses>(text, n, tests);
}

inline void CopyChunks(char* to, const char* text, std::size_t n) { std::memcpy(to, text, n); }

#endif

// The same in a text with room (n <= 128).
inline bool HasByteInRoom(const char* text, std::size_t n, unsigned char c) {
  return ClassifyInRoom<1>(text, n, [c](Chunk x) { return std::array<Answer, 1>{Equal(x, c)}; })[0].Any();
}

}  // namespace byte_classes

}  // namespace mp3tidy
