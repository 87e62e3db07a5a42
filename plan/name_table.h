// SPDX-License-Identifier: MIT
// The names of one folder, each with a small record: the plan's model of
// the folder. Names are byte strings compared exactly.
//
// A plan fills the table for one folder after another, and a run may see
// hundreds of thousands of names, so the table is built to be refilled
// without the allocator: the names are kept end to end in one byte store,
// the records in one array, and the slots (open addressing, linear probing)
// in another; Clear() keeps all three, and a slot counts as free unless it
// was filled in the current round, so clearing does not touch the slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/swar.h"

namespace mp3tidy {

template <class Record>
class NameTable {
 public:
  // Empties the table; it keeps its room.
  void Clear() {
    bytes_.clear();
    entries_.clear();
    if (++round_ == 0) {
      // After four billion rounds a stale slot could pass for a current one.
      std::fill(slots_.begin(), slots_.end(), Slot{});
      round_ = 1;
    }
  }
  std::size_t Size() const { return entries_.size(); }
  std::size_t Bytes() const { return bytes_.size(); }
  // Room for this many names of this many bytes in all, so that adding
  // them moves nothing.
  void Reserve(std::size_t names, std::size_t bytes) {
    entries_.reserve(names);
    bytes_.reserve(bytes);
    std::size_t slots = std::max<std::size_t>(64, slots_.size());
    while (names * 2 > slots) slots *= 2;
    if (slots > slots_.size()) Grow(slots);
  }

  // The record of the name, or nullptr when the table does not hold it.
  const Record* Find(std::string_view name) const {
    const std::size_t entry = EntryOf(name);
    return entry == kNone ? nullptr : &entries_[entry].Value;
  }
  Record* Find(std::string_view name) {
    const std::size_t entry = EntryOf(name);
    return entry == kNone ? nullptr : &entries_[entry].Value;
  }

  // The record of the name, made as Record{} when the table does not hold
  // it yet. The reference lasts until the next name is added.
  Record& operator[](std::string_view name) { return At(EntryFor(name)); }

  // The number of the name's entry, made with Record{} when the table does
  // not hold it yet. Entries are numbered in the order they came and keep
  // their number until Clear().
  std::size_t EntryFor(std::string_view name) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow(std::max<std::size_t>(64, slots_.size() * 2));
    const std::uint32_t hash = HashOf(name);
    Slot& slot = slots_[SlotOf(name, hash)];
    if (slot.Round != round_) {
      slot.Round = round_;
      slot.Entry = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({bytes_.size(), name.size(), hash, Record{}});
      bytes_.append(name);
    }
    return slot.Entry;
  }
  // The record of an entry by its number.
  Record& At(std::size_t entry) { return entries_[entry].Value; }

  // Calls visit(name, record) for every name, in the order they came.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_) visit(std::string_view(bytes_).substr(entry.Offset, entry.Length), entry.Value);
  }

 private:
  struct Entry {
    std::size_t Offset;  // in bytes_
    std::size_t Length;
    std::uint32_t Hash;
    Record Value;
  };
  struct Slot {
    std::uint32_t Round = 0;  // the round that filled it; 0: never filled
    std::uint32_t Entry = 0;  // index into entries_
  };

  // Eight bytes at a time, each word mixed in by a multiplication; the last
  // word overlaps the one before it rather than being put together byte by
  // byte. Only this table sees the value, so the byte order of the machine
  // does not matter.
  static std::uint32_t HashOf(std::string_view name) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t h = n * kMix;
    const auto mix = [&h](std::uint64_t word) {
      h = (h ^ word) * kMix;
      h ^= h >> 29;
    };
    if (n >= 8) {
      std::size_t i = 0;
      for (; i + 8 < n; i += 8) mix(swar::Load8(p + i));
      mix(swar::Load8(p + n - 8));
    } else {
      std::uint64_t word = 0;
      for (std::size_t i = 0; i < n; ++i) word = (word << 8) | static_cast<unsigned char>(p[i]);
      mix(word);
    }
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<std::uint32_t>(h >> 32);
  }

  static constexpr std::size_t kNone = ~std::size_t{0};

  // The index of the name's entry, or kNone.
  std::size_t EntryOf(std::string_view name) const {
    if (slots_.empty()) return kNone;
    const Slot& slot = slots_[SlotOf(name, HashOf(name))];
    return slot.Round == round_ ? slot.Entry : kNone;
  }

  // The slot that holds the name, or the free slot where it would go.
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.Round != round_) return i;
      const Entry& entry = entries_[slot.Entry];
      if (entry.Hash == hash && entry.Length == name.size() &&
          std::memcmp(bytes_.data() + entry.Offset, name.data(), name.size()) == 0)
        return i;
    }
  }

  // Takes a larger power of two of slots (at most half of them are ever
  // filled, so a probe ends soon at a free one) and places every name again.
  void Grow(std::size_t count) {
    std::vector<Slot> slots(count);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t e = 0; e < entries_.size(); ++e) {
      std::size_t i = entries_[e].Hash & mask;
      while (slots[i].Round == round_) i = (i + 1) & mask;
      slots[i] = {round_, e};
    }
    slots_.swap(slots);
  }

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::uint32_t round_ = 1;
};

}  // namespace mp3tidy
