// SPDX-License-Identifier: MIT
#include "plan/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace mp3tidy;

TEST(NameTableTest, HoldsEachNameOnceWithItsRecord) {
  NameTable<int> table;
  EXPECT_EQ(table.Find("a.mp3"), nullptr);
  table["a.mp3"] = 1;
  table["A.mp3"] = 2;
  ++table["a.mp3"];  // the same name: its record
  table[""] = 4;
  table["a.mp"];  // added with the record's default
  EXPECT_EQ(table.Size(), 4u);
  constexpr int kAbsent = -1;
  struct Row {
    const char* Name;
    int Expected;
  };
  const Row rows[] = {
      {"a.mp3", 2},
      {"A.mp3", 2},
      {"", 4},
      {"a.mp", 0},
      {"a.mp3 ", kAbsent},
      {"b.mp3", kAbsent},
  };
  // Looked up through a const table, as the plan's checks do.
  const NameTable<int>& view = table;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const int* found = view.Find(row.Name);
    if (row.Expected == kAbsent) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, row.Expected);
    }
  }
}

TEST(NameTableTest, GrowsAndIsRefilledAfterClearWithoutKeepingOldNames) {
  NameTable<std::size_t> table;
  // Names of every length around the eight-byte words the hash reads,
  // sharing long prefixes as the files of one album do.
  const auto name = [](std::size_t i, const char* prefix) {
    return std::string(prefix) + std::string(i % 19, 'x') + std::to_string(i) + ".mp3";
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const char* prefix = round == 1 ? "02 - other - " : "01 - artist - title ";
    const std::size_t count = round == 2 ? 10 : 5000;
    table.Clear();
    for (std::size_t i = 0; i < count; ++i) table[name(i, prefix)] = i;
    EXPECT_EQ(table.Size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t* found = table.Find(name(i, prefix));
      ASSERT_NE(found, nullptr) << name(i, prefix);
      EXPECT_EQ(*found, i);
    }
    // Names of the rounds before are gone.
    EXPECT_EQ(table.Find(name(count + 1, prefix)), nullptr);
    EXPECT_EQ(table.Find(name(7, round == 1 ? "01 - artist - title " : "02 - other - ")), nullptr);
    std::vector<std::string> seen;
    table.ForEach([&seen](std::string_view n, std::size_t) { seen.emplace_back(n); });
    ASSERT_EQ(seen.size(), count);
    EXPECT_EQ(seen.front(), name(0, prefix));
    EXPECT_EQ(seen.back(), name(count - 1, prefix));
  }
}

}  // namespace
