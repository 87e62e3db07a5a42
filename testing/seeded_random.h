// SPDX-License-Identifier: MIT
// A small fixed generator (splitmix64), so that a seeded corpus of names is
// the same on every platform and standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace testing_support {

struct SeededRandom {
  std::uint64_t State;
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  bool Percent(std::size_t p) { return Below(100) < p; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& from) {
    return from[Below(N)];
  }
};

}  // namespace testing_support
