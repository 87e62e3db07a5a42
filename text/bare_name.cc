// SPDX-License-Identifier: MIT
#include "text/bare_name.h"

#include <cstddef>
#include <cstdint>

#include "text/swar.h"

namespace mp3tidy {
namespace {

// Whether any of eight bytes is one the name may not hold. Which of them
// it is does not matter, so the byte order of the machine does not either.
bool HasRefusedByte(std::uint64_t word) {
  using swar::AnyZeroByte;
  using swar::Broadcast;
  return (AnyZeroByte(word) | AnyZeroByte(word ^ Broadcast('*')) | AnyZeroByte(word ^ Broadcast('?')) |
          AnyZeroByte(word ^ Broadcast('/')) | AnyZeroByte(word ^ Broadcast('\\'))) != 0;
}

bool IsRefusedByte(char c) { return c == '*' || c == '?' || c == '/' || c == '\\' || c == '\0'; }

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
    if (HasRefusedByte(swar::Load8(bytes + i))) return false;
  return !HasRefusedByte(swar::Load8(bytes + size - 8));
}

}  // namespace mp3tidy
