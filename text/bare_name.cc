#include "text/bare_name.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mp3tidy {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Non-zero exactly when one of the eight bytes is zero: subtracting one
// from every byte borrows across a byte only out of a zero byte, and only
// a zero byte turns from clear to set in its top bit.
constexpr std::uint64_t ZeroByteIn(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Whether any of eight bytes is one the name may not hold. Which of them
// it is does not matter, so the byte order of the machine does not either.
bool HasRefusedByte(std::uint64_t word) {
  return (ZeroByteIn(word) | ZeroByteIn(word ^ (kOnes * '*')) | ZeroByteIn(word ^ (kOnes * '?')) |
          ZeroByteIn(word ^ (kOnes * '/')) | ZeroByteIn(word ^ (kOnes * '\\'))) != 0;
}

bool IsRefusedByte(char c) { return c == '*' || c == '?' || c == '/' || c == '\\' || c == '\0'; }

std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

bool IsBareName(const Text& name) {
  const std::size_t size = name.size();
  if (size == 0 || Length(name) > kLongestName) return false;
  if (name[0] == '.' && (size == 1 || (size == 2 && name[1] == '.'))) return false;
  // Every file of a run is checked, some twice: eight bytes at a time, the
  // last word overlapping the one before it.
  const char* bytes = name.data();
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i)
      if (IsRefusedByte(bytes[i])) return false;
    return true;
  }
  for (std::size_t i = 0; i + 8 < size; i += 8)
    if (HasRefusedByte(Load8(bytes + i))) return false;
  return !HasRefusedByte(Load8(bytes + size - 8));
}

}  // namespace mp3tidy
