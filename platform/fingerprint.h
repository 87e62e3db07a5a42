// SPDX-License-Identifier: MIT
// The fingerprint of a file's content: a fast 64-bit hash of its bytes,
// taken while a copy is written (every byte passes once) and again when
// undo must know that a file is still the copy it made. Not a defence
// against someone who forges content on purpose; that is what the owner
// checks of the journal are for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Fingerprinter {
 public:
  // The same bytes give the same fingerprint however they are split.
  void Add(const unsigned char* bytes, std::size_t count);
  // Never 0, which stands for "not taken".
  std::uint64_t Finish() const;

 private:
  void Block(const unsigned char* block);
  // Four lanes of 8 bytes each take a 32-byte block side by side.
  std::uint64_t lanes_[4] = {
      0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  unsigned char pending_[32] = {};
  std::size_t pending_count_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace platform
