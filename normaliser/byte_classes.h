// Which bytes of a short name belong to a class, as a set of positions.
//
// The name rules ask of every byte the same few questions (a hyphen? a
// blank? an "e"?). Asked byte by byte or word by word, the answers cost more
// than the rest of a step; with SSE2, which every x86-64 processor has, one
// instruction answers sixteen bytes. Elsewhere (or with
// MP3TIDY_PORTABLE_BYTE_CLASSES defined, which the tests use to check the
// other way too) the same answers come from 64-bit word arithmetic.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include "normaliser/swar.h"

#if !defined(MP3TIDY_PORTABLE_BYTE_CLASSES) && (defined(__SSE2__) || defined(_M_X64))
#define MP3TIDY_BYTE_CLASSES_SSE2 1
#include <emmintrin.h>
#endif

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

#if defined(MP3TIDY_BYTE_CLASSES_SSE2)

// The name read straight from where it lies, in chunks of sixteen: the
// whole ones, then the sixteen bytes that end the name, of which only those
// past the whole chunks count. Nothing past the name is read, and nothing
// just written is read back at another size (which would stall the load).
struct Block {
  __m128i Part[kBlockBytes / 16];
  unsigned Drop[kBlockBytes / 16];  // low answer bits to drop: 16 drops a chunk past the name
};

// 16 <= n <= 128.
inline Block LoadBlock(const char* text, std::size_t n) {
  Block b;
  const std::size_t whole = n / 16;
  for (std::size_t k = 0; k < kBlockBytes / 16; ++k) {
    const char* from = k < whole ? text + 16 * k : k == whole ? text + n - 16 : text;
    b.Part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    b.Drop[k] = k < whole ? 0 : k == whole ? static_cast<unsigned>(16 - n % 16) : 16;
  }
  return b;
}

template <typename Test, std::size_t... k>
PositionSet CollectParts(const Block& b, Test test, std::index_sequence<k...>) {
  // Written out for each chunk (a loop here is not reliably unrolled).
  const std::uint64_t bits[] = {
      static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(test(b.Part[k]))) >> b.Drop[k])...};
  return {bits[0] | bits[1] << 16 | bits[2] << 32 | bits[3] << 48, bits[4] | bits[5] << 16 | bits[6] << 32 | bits[7] << 48};
}

// Sixteen bytes' answers (high bits of a byte mask) to sixteen bits each.
template <typename Test>
PositionSet Collect(const Block& b, Test test) {
  static_assert(kBlockBytes / 16 == 8);
  return CollectParts(b, test, std::make_index_sequence<kBlockBytes / 16>());
}
inline PositionSet Equal(const Block& b, unsigned char c) {
  const __m128i value = _mm_set1_epi8(static_cast<char>(c));
  return Collect(b, [&](__m128i x) { return _mm_cmpeq_epi8(x, value); });
}

// Bytes equal to any of the three once 0x20 is set in them.
inline PositionSet EqualFolded(const Block& b, unsigned char c1, unsigned char c2, unsigned char c3) {
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i v1 = _mm_set1_epi8(static_cast<char>(c1));
  const __m128i v2 = _mm_set1_epi8(static_cast<char>(c2));
  const __m128i v3 = _mm_set1_epi8(static_cast<char>(c3));
  return Collect(b, [&](__m128i x) {
    const __m128i f = _mm_or_si128(x, fold);
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(f, v1), _mm_cmpeq_epi8(f, v2)), _mm_cmpeq_epi8(f, v3));
  });
}

// c is at most 0x80 (as in the other implementation).
inline PositionSet AtLeast(const Block& b, unsigned char c) {
  const __m128i value = _mm_set1_epi8(static_cast<char>(c));
  return Collect(b, [&](__m128i x) { return _mm_cmpeq_epi8(_mm_max_epu8(x, value), x); });
}

#else

struct Block {
  std::uint64_t Part[kBlockBytes / 8];
};

// Byte j of a word is byte j of its eight in memory, on any machine (where
// the order is the native one, this is one load). Bytes past the name read
// as zero. 16 <= n <= 128, as with SSE2.
inline Block LoadBlock(const char* text, std::size_t n) {
  Block b;
  for (std::size_t k = 0; k < kBlockBytes / 8; ++k) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t at = 8 * k + j;
      if (at < n) word |= std::uint64_t{static_cast<unsigned char>(text[at])} << (8 * j);
    }
    b.Part[k] = word;
  }
  return b;
}

// Eight bytes' answers (high bits of each byte) to eight bits each; every
// partial product of the multiplication lands on a bit of its own.
template <typename Test>
PositionSet Collect(const Block& b, Test test) {
  std::uint64_t half[2] = {0, 0};
  for (std::size_t k = 0; k < kBlockBytes / 8; ++k) {
    const std::uint64_t bits = ((test(b.Part[k]) >> 7) * 0x0102040810204080ull) >> 56;
    half[k / 8] |= bits << (8 * (k % 8));
  }
  return {half[0], half[1]};
}

inline PositionSet Equal(const Block& b, unsigned char c) {
  return Collect(b, [&](std::uint64_t v) { return swar::BytesEqual(v, c); });
}

inline PositionSet EqualFolded(const Block& b, unsigned char c1, unsigned char c2, unsigned char c3) {
  return Collect(b, [&](std::uint64_t v) {
    const std::uint64_t f = v | swar::Broadcast(0x20);
    return swar::BytesEqual(f, c1) | swar::BytesEqual(f, c2) | swar::BytesEqual(f, c3);
  });
}

// c is at most 0x80.
inline PositionSet AtLeast(const Block& b, unsigned char c) {
  // Bytes of c or more: below 0x80 by carrying into the high bit, from 0x80
  // on by the high bit itself (c <= 0x80 here).
  return Collect(b, [&](std::uint64_t v) {
    return (((v & swar::kLows) + swar::Broadcast(static_cast<unsigned char>(0x80 - c))) | v) & swar::Broadcast(0x80);
  });
}

#endif

}  // namespace byte_classes
