// SPDX-License-Identifier: MIT
// A name in working space with room around it.
//
// Before its first byte lie kLead zero bytes, and behind its end kRoom bytes
// that the rules may read and overwrite: so they can move whole words and
// blocks, and scan in whole blocks, without counting out the last few bytes
// of a name or calling the library to copy a handful of them. The chain uses
// it for names short enough that no step can outgrow its capacity.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace mp3tidy {

class RoomyText {
 public:
  static constexpr std::size_t kLead = 16;
  static constexpr std::size_t kRoom = 160;

  explicit RoomyText(std::size_t capacity) : bytes_(kLead + capacity + kRoom), capacity_(capacity) {}

  char* data() { return bytes_.data() + kLead; }
  const char* data() const { return bytes_.data() + kLead; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {data(), size_}; }

  // Bytes that come into the text this way hold whatever was there.
  void resize(std::size_t n) {
    assert(n <= capacity_);
    size_ = n;
  }
  void assign(std::string_view text) {
    resize(text.size());
    if (!text.empty()) std::memcpy(data(), text.data(), text.size());
  }
  void append(std::string_view text) {
    const std::size_t at = size_;
    resize(size_ + text.size());
    if (!text.empty()) std::memcpy(data() + at, text.data(), text.size());
  }

  friend void swap(RoomyText& a, RoomyText& b) noexcept {
    a.bytes_.swap(b.bytes_);
    std::swap(a.size_, b.size_);
    std::swap(a.capacity_, b.capacity_);
  }

 private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

}  // namespace mp3tidy
