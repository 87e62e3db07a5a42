// SPDX-License-Identifier: MIT
// Eight bytes in one 64-bit word: the tests that name rules, checks and
// conversions use to skip over bytes that cannot matter, without
// intrinsics.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mp3tidy {

namespace swar {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t kHighBits = ~kLows;

// The word tricks below number the bytes from the low end, so a word loaded
// from memory has position i + j in byte j only on little-endian machines;
// elsewhere the callers take their byte-at-a-time paths.
inline constexpr bool kUsable = std::endian::native == std::endian::little;

inline std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline constexpr std::uint64_t Broadcast(unsigned char c) { return kOnes * c; }

// The high bit of each byte of v that is zero, and of no other byte (exact:
// no carry runs from one byte into the next).
inline constexpr std::uint64_t ZeroBytes(std::uint64_t v) { return ~(((v & kLows) + kLows) | v | kLows); }

// Non-zero exactly when one of the bytes of v is zero; cheaper than
// ZeroBytes, but which bytes it marks above the first zero one is not
// exact (a borrow runs on out of a zero byte).
inline constexpr std::uint64_t AnyZeroByte(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

// The high bit of each byte of v that equals c.
inline constexpr std::uint64_t BytesEqual(std::uint64_t v, unsigned char c) { return ZeroBytes(v ^ Broadcast(c)); }

// The byte index (0 to 7) of the lowest high bit set in a ZeroBytes-style mask.
inline std::size_t FirstByte(std::uint64_t mask) { return static_cast<std::size_t>(std::countr_zero(mask)) / 8; }

// The end of the run of bytes from `from` on that pass a test: eight bytes
// at a time by word_passes (true only when all eight pass), the last few in
// one word that overlaps bytes already seen, the rest one at a time by
// byte_passes. None of this depends on the machine's byte order.
template <typename WordTest, typename ByteTest>
std::size_t EndOfRun(std::string_view text, std::size_t from, WordTest word_passes, ByteTest byte_passes) {
  const std::size_t size = text.size();
  std::size_t end = from;
  while (end + 8 <= size && word_passes(Load8(text.data() + end))) end += 8;
  if (end < size && end + 8 > size && size >= 8 && word_passes(Load8(text.data() + size - 8))) end = size;
  while (end < size && byte_passes(static_cast<unsigned char>(text[end]))) ++end;
  return end;
}

}  // namespace swar

}  // namespace mp3tidy
