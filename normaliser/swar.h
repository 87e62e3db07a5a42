// Eight bytes in one 64-bit word: the tests the name rules use to skip over
// bytes that cannot matter, without intrinsics.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace mp3tidy {

namespace swar {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;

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

// The high bit of each byte of v that equals c.
inline constexpr std::uint64_t BytesEqual(std::uint64_t v, unsigned char c) { return ZeroBytes(v ^ Broadcast(c)); }

// The byte index (0 to 7) of the lowest high bit set in a ZeroBytes-style mask.
inline std::size_t FirstByte(std::uint64_t mask) { return static_cast<std::size_t>(std::countr_zero(mask)) / 8; }

}  // namespace swar

}  // namespace mp3tidy
