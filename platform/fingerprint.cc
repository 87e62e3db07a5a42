// SPDX-License-Identifier: MIT
#include "platform/fingerprint.h"

#include <cstring>

namespace platform {
namespace {

constexpr std::uint64_t kMultiplier = 0x9FB21C651E98DF25ull;  // odd, with bits spread over the word

std::uint64_t RotateLeft(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

std::uint64_t Word(const unsigned char* bytes) {
  // Little-endian on every platform we build for; read as such explicitly
  // so that a fingerprint means the same everywhere.
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

// Spreads every input bit over the whole word.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

void Fingerprinter::Block(const unsigned char* block) {
  for (int lane = 0; lane < 4; ++lane) {
    const std::uint64_t word = Word(block + 8 * lane);
    lanes_[lane] = RotateLeft((lanes_[lane] ^ word) * kMultiplier, 29) + word;
  }
}

void Fingerprinter::Add(const unsigned char* bytes, std::size_t count) {
  total_ += count;
  if (pending_count_ > 0) {
    const std::size_t take = count < 32 - pending_count_ ? count : 32 - pending_count_;
    std::memcpy(pending_ + pending_count_, bytes, take);
    pending_count_ += take;
    bytes += take;
    count -= take;
    if (pending_count_ < 32) return;
    Block(pending_);
    pending_count_ = 0;
  }
  for (; count >= 32; bytes += 32, count -= 32) Block(bytes);
  std::memcpy(pending_, bytes, count);
  pending_count_ = count;
}

std::uint64_t Fingerprinter::Finish() const {
  std::uint64_t result = Mix(total_ ^ kMultiplier);
  for (int lane = 0; lane < 4; ++lane) result = Mix(result ^ RotateLeft(lanes_[lane], 7 * lane + 1));
  // The bytes not filling a block, one at a time.
  for (std::size_t i = 0; i < pending_count_; ++i) result = RotateLeft((result ^ pending_[i]) * kMultiplier, 23);
  result = Mix(result);
  return result == 0 ? 1 : result;
}

}  // namespace platform
